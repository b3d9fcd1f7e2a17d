#pragma once

#include <QString>
#include <QStringView>

#include <cstdint>
#include <optional>
#include <vector>

namespace vantile {

class PointTable;

/// The main window's view state: where the data origin lies on the paper, the
/// tick spacings, the scales, the last pointer position and the zoom counter.
struct GraphView {
    float OriginX = 3200.0f;
    float OriginY = 3000.0f;
    std::int16_t TickX = 100;
    std::int16_t TickY = 100;
    double TwipsPerUnitX = 100.0;
    float TwipsPerUnitY = 100.0f;
    std::optional<float> MouseX; ///< empty until the first pointer move over the paper
    std::int16_t MouseY = 0;
    std::int16_t ZoomCount = 0;
};

/// Margin of the axes and grid band on every side of the paper, in twips.
inline constexpr double PaperMargin = 100.0;
/// Offsets of a label's top-left corner from the point it names.
inline constexpr double LabelOffsetX = -130.0;
inline constexpr float LabelOffsetY = 50.0f;

/// The load defaults of the view, except the two boxes' texts (the window sets those).
void ApplyViewDefaults(GraphView& view);

/// The scale for one axis: tick ÷ per-tick value of the box text, in double precision.
/// Nothing when the text gives no usable scale: a per-tick value of 0 (also an empty
/// or non-numeric text), a value beyond the double range, or a scale that is not finite,
/// leaves the single range or becomes 0 there.
std::optional<double> ScaleFromText(std::int16_t tick, QStringView perTickText);

/// Text1's lost focus: a usable scale replaces TwipsPerUnitX; otherwise it stays.
void RecomputeScaleX(GraphView& view, QStringView text1);
/// Text2's lost focus: a usable scale, as single, replaces TwipsPerUnitY; otherwise it stays.
void RecomputeScaleY(GraphView& view, QStringView text2);

/// The zoom step's view part: the counter, the spacings and both scales from the texts.
void ZoomStep(GraphView& view, QStringView text1, QStringView text2);

/// The press on the paper: the origin moves to the pointer.
void MoveOrigin(GraphView& view, float x, float y);
/// A pointer move over the bare paper; y is rounded half to even and clamped to 16 bits.
void RecordPointer(GraphView& view, float x, float y);

/// Where a data point lands on the paper.
struct PaperPosition {
    double px = 0.0;     ///< horizontal position in double precision
    float x = 0.0f;      ///< px as handed to the drawing surface
    float y = 0.0f;      ///< py
    bool usable = false; ///< both coordinates finite and within the single range
    double labelLeft = 0.0; ///< px - 130, formed before px becomes single
    float labelTop = 0.0f;  ///< py + 50
};

/// The data-to-paper mapping: px = OriginX + x × TwipsPerUnitX in double, then single;
/// py = OriginY − (y × TwipsPerUnitY), the product formed in single first.
PaperPosition MapToPaper(const GraphView& view, double x, float y);

/// A straight segment in paper twips.
struct Segment {
    double x1 = 0.0, y1 = 0.0, x2 = 0.0, y2 = 0.0;
    friend bool operator==(const Segment&, const Segment&) = default;
};

/// The two axes, horizontal first, for a paper of outer size width × height twips.
std::vector<Segment> AxesSegments(const GraphView& view, double width, double height);

/// Grid line counts on each side of the origin; a count of 0 or less draws nothing.
struct GridCounts {
    double right = 0, left = 0, lower = 0, upper = 0;
};
GridCounts GridLineCounts(const GraphView& view, double width, double height);

/// The grid lines in drawing order: the right, left, lower and upper runs.
std::vector<Segment> GridSegments(const GraphView& view, double width, double height);

/// The origin label's top-left corner: 130 left of the origin and 50 below it.
struct LabelCorner {
    double left = 0.0;
    double top = 0.0;
};
LabelCorner OriginLabelCorner(const GraphView& view);

/// The coordinate popup's caption for member index of the label array:
/// "原点" for 0, otherwise "（ x , y ）" of row index − 1.
QString PopupCaption(int index, const PointTable& table);

} // namespace vantile
