// The filter texts of the programs ("description|pattern|...||") as the
// name filters of Qt's file dialogs, each pattern shown once: a
// description that already ends in its pattern, "팔레트파일(*.act)",
// is taken as it is instead of becoming "팔레트파일(*.act) (*.act)".
#pragma once

#include <QStringList>

namespace yx::desktop {

QStringList qt_name_filters(const QString& filter);

}  // namespace yx::desktop
