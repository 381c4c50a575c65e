/*
 * Sets the application font, installs Qt's translation and starts the caption fitting, all through
 * prepare_application. It needs a living QApplication, which also becomes the translator's owner.
 */
#include "desktop/desktop_app.h"

#include <QApplication>
#include <QFont>
#include <QFontDatabase>
#include <QLibraryInfo>
#include <QLocale>
#include <QStringList>
#include <QTranslator>

#include "desktop/caption_fit.h"

namespace yx::desktop {

namespace {

// Sans-serif families whose U+005C is a reverse solidus, in order of
// preference, then the Hangul families.
constexpr const char* kLatinFamilies[] = {"DejaVu Sans", "Liberation Sans", "Noto Sans", "FreeSans"};
constexpr const char* kHangulFamilies[] = {"NanumGothic", "NanumBarunGothic", "Noto Sans CJK KR",
                                           "UnDotum"};

// Adds at most one family, so a font ends up with one Latin family followed by one Hangul family;
// when none is installed the list stays as it was.
void add_first_present(QStringList& out, const char* const* first, const char* const* last) {
    for (const char* const* f = first; f != last; ++f)
        if (QFontDatabase::hasFamily(*f)) {
            out << *f;
            return;
        }
}

}  // namespace

QFont ui_font(const QApplication& app) {
    QStringList families;
    add_first_present(families, std::begin(kLatinFamilies), std::end(kLatinFamilies));
    add_first_present(families, std::begin(kHangulFamilies), std::end(kHangulFamilies));
    QFont font = app.font();
    if (!families.isEmpty()) font.setFamilies(families);
    // A font sized in pixels reports -1 points, which would otherwise leave it without a point
    // size.
    if (font.pointSize() <= 0) font.setPointSize(10);
    return font;
}

bool load_korean_translations(QApplication& app) {
    auto* translator = new QTranslator(&app);
    const QString folder = QLibraryInfo::path(QLibraryInfo::TranslationsPath);
    if (!translator->load(QLocale(QLocale::Korean, QLocale::SouthKorea), "qtbase", "_", folder)) {
        delete translator;
        return false;
    }
    // Installing does not pass ownership; the parent given above keeps the translator alive as
    // long as the application.
    QApplication::installTranslator(translator);
    return true;
}

void prepare_application(QApplication& app) {
    QApplication::setFont(ui_font(app));
    load_korean_translations(app);
    fit_captions(app);
}

}  // namespace yx::desktop
