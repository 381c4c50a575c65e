// The local files and folders of a drag (file managers send them as URLs).
#pragma once

#include <QStringList>

class QMimeData;

namespace yx::desktop {

// Local paths in the order they were dragged; remote URLs are left out.
QStringList dropped_paths(const QMimeData* data);

}  // namespace yx::desktop
