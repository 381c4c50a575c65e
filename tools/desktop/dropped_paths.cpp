/*
 * Reduces a drop to its non-empty local paths; null data or data without URLs gives an empty list.
 */
#include "desktop/dropped_paths.h"

#include <QMimeData>
#include <QUrl>

namespace yx::desktop {

QStringList dropped_paths(const QMimeData* data) {
    QStringList paths;
    if (!data || !data->hasUrls()) return paths;
    for (const QUrl& url : data->urls())
        if (url.isLocalFile() && !url.toLocalFile().isEmpty()) paths << url.toLocalFile();
    return paths;
}

}  // namespace yx::desktop
