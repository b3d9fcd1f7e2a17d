#include "controls.h"

#include <QFont>

namespace vantile {

void InstallFonts()
{
    QFont::insertSubstitution(QString::fromUtf16(JapaneseFamily), QStringLiteral("IPAPGothic"));
}

} // namespace vantile
