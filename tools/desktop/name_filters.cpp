/*
 * Splits a filter text at its bars and turns each description and pattern pair into one Qt name
 * filter, adding the pattern in parentheses unless the description already shows it.
 */
#include "desktop/name_filters.h"

namespace yx::desktop {

namespace {

// The text between the description's last pair of parentheses, blanks
// and ';' taken as separators alike.
QString shown_patterns(const QString& description) {
    const QString d = description.trimmed();
    if (!d.endsWith(')')) return {};
    const int open = d.lastIndexOf('(');
    if (open < 0) return {};
    // For "X(*.act)" the size is 8 and open is 1, so 5 characters from position 2 give "*.act".
    return d.mid(open + 1, d.size() - open - 2).simplified();
}

QString normalised(QString patterns) { return patterns.replace(';', ' ').simplified(); }

}  // namespace

QStringList qt_name_filters(const QString& filter) {
    const QStringList parts = filter.split('|');
    QStringList out;
    for (int i = 0; i + 1 < parts.size(); i += 2) {
        // The closing "||" splits into empty parts, which end the list.
        if (parts[i].isEmpty() || parts[i + 1].isEmpty()) break;
        const QString patterns = normalised(parts[i + 1]);
        if (normalised(shown_patterns(parts[i])) == patterns) out << parts[i].trimmed();
        else out << parts[i] + " (" + patterns + ")";
    }
    return out;
}

}  // namespace yx::desktop
