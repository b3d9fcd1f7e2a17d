/*
 * Free functions that keep a GraphView up to date and work out, in twips, where axes, grid lines,
 * points and labels fall on the paper. Nothing is drawn here: the geometry goes back to the
 * caller. The origin and tick spacings place the grid, while the origin and the two scales place
 * the points. Each scale is derived from a spacing, so a changed TickX or TickY needs its scale
 * recomputed, as ZoomStep does.
 */
#include "graphview.h"

#include "data/numberformat.h"
#include "data/numberscan.h"
#include "data/numbertext.h"
#include "data/pointtable.h"

#include <cmath>

namespace vantile {

// MouseX, MouseY and ZoomCount keep the values they have.
void ApplyViewDefaults(GraphView& view)
{
    view.TickX = 100;
    view.TickY = 100;
    view.OriginX = 3200;
    view.OriginY = 3000;
    view.TwipsPerUnitX = 100.0;
    view.TwipsPerUnitY = 100.0f;
}

std::optional<double> ScaleFromText(std::int16_t tick, QStringView perTickText)
{
    const std::optional<double> perTick = ParseLeadingNumber(perTickText);
    if (!perTick || *perTick == 0.0)
        return std::nullopt;
    // A tick of 100 twips standing for 2 units gives 50 twips per unit.
    const double scale = double(tick) / *perTick;
    // The plotting multiplies by the scale in single precision, so a scale that is
    // infinite or 0 there would put every point at infinity or on the axis.
    const std::optional<float> single = ToSingle(scale);
    if (!std::isfinite(scale) || !single || *single == 0.0f)
        return std::nullopt;
    return scale;
}

void RecomputeScaleX(GraphView& view, QStringView text1)
{
    if (const std::optional<double> scale = ScaleFromText(view.TickX, text1))
        view.TwipsPerUnitX = *scale;
}

void RecomputeScaleY(GraphView& view, QStringView text2)
{
    // The dereference relies on ScaleFromText returning only scales that convert to single.
    if (const std::optional<double> scale = ScaleFromText(view.TickY, text2))
        view.TwipsPerUnitY = *ToSingle(*scale);
}

void ZoomStep(GraphView& view, QStringView text1, QStringView text2)
{
    view.ZoomCount = std::int16_t(view.ZoomCount + 1);
    // From 100, four steps give 200, 400, 800 and 1600. The fifth sets 50 first, so the shared
    // doubling below lands on 100 again.
    if (view.ZoomCount == 5) {
        view.ZoomCount = 0;
        view.TickX = 50;
        view.TickY = 50;
    }
    view.TickX = std::int16_t(2 * view.TickX);
    view.TickY = std::int16_t(2 * view.TickY);
    // Must follow the doubling, because the scales divide the new spacings. With an unusable text
    // the spacing changes but the old scale stays.
    RecomputeScaleX(view, text1);
    RecomputeScaleY(view, text2);
}

void MoveOrigin(GraphView& view, float x, float y)
{
    view.OriginX = x;
    view.OriginY = y;
}

void RecordPointer(GraphView& view, float x, float y)
{
    view.MouseX = x;
    // Far outside the paper with a button held, y can leave 16 bits: keep the nearest end.
    std::optional<std::int16_t> rounded = ToInt16(y);
    // The final 0 is for a NaN, which fails both comparisons.
    if (!rounded)
        rounded = y > 0 ? std::int16_t(32767) : y < 0 ? std::int16_t(-32768) : std::int16_t(0);
    view.MouseY = *rounded;
}

PaperPosition MapToPaper(const GraphView& view, double x, float y)
{
    PaperPosition at;
    at.px = double(view.OriginX) + x * view.TwipsPerUnitX;
    // volatile keeps the single-precision product from being fused or widened.
    volatile float product = y * view.TwipsPerUnitY;
    // Subtracted because paper y grows downward: origin 3000, y 2 and scale 100 give 2800.
    at.y = view.OriginY - product;
    const std::optional<float> px = ToSingle(at.px);
    at.usable = px && std::isfinite(*px) && std::isfinite(at.y);
    // The 0 is only a filler when px does not fit a single; check usable before drawing.
    at.x = px.value_or(0.0f);
    at.labelLeft = at.px + LabelOffsetX;
    at.labelTop = at.y + LabelOffsetY;
    return at;
}

std::vector<Segment> AxesSegments(const GraphView& view, double width, double height)
{
    return {
        {PaperMargin, view.OriginY, width - PaperMargin, view.OriginY},
        {view.OriginX, PaperMargin, view.OriginX, height - PaperMargin},
    };
}

GridCounts GridLineCounts(const GraphView& view, double width, double height)
{
    GridCounts counts;
    // With width 6400, origin 3200 and tick 100, this is 3100 / 100 = 31 lines.
    counts.right = std::floor((width - PaperMargin - view.OriginX) / view.TickX);
    counts.left = std::floor((view.OriginX - PaperMargin) / view.TickX);
    counts.lower = std::floor((height - PaperMargin - view.OriginY) / view.TickY);
    counts.upper = std::floor((view.OriginY - PaperMargin) / view.TickY);
    return counts;
}

std::vector<Segment> GridSegments(const GraphView& view, double width, double height)
{
    const GridCounts counts = GridLineCounts(view, width, height);
    std::vector<Segment> segments;
    const auto vertical = [&](double k) {
        const double x = view.OriginX + k * view.TickX;
        segments.push_back({x, PaperMargin, x, height - PaperMargin});
    };
    const auto horizontal = [&](double k) {
        const double y = view.OriginY + k * view.TickY;
        segments.push_back({PaperMargin, y, width - PaperMargin, y});
    };
    for (double k = 1; k <= counts.right; ++k)
        vertical(k);
    // Runs from the outermost line inward, -31 to -1 for a count of 31. It stops before 0, where
    // the axis lies; a count of 0 or less skips the loop.
    for (double k = -counts.left; k <= -1; ++k)
        vertical(k);
    for (double k = 1; k <= counts.lower; ++k)
        horizontal(k);
    for (double k = -counts.upper; k <= -1; ++k)
        horizontal(k);
    return segments;
}

LabelCorner OriginLabelCorner(const GraphView& view)
{
    return {double(view.OriginX) + LabelOffsetX, double(view.OriginY) + LabelOffsetY};
}

QString PopupCaption(int index, const PointTable& table)
{
    if (index == 0)
        return QStringLiteral("原点");
    // Label 0 is the origin's, so label 1 reads row 0.
    const std::optional<PointRow> row = table.Row(index - 1);
    if (!row)
        return QString();
    return QStringLiteral("（ ") + NumberText(Tagged(row->x)) + QStringLiteral(" , ") +
           NumberText(TaggedNumber(row->y)) + QStringLiteral(" ）");
}

} // namespace vantile
