/*
 * Asks for a maker and a model and writes a new virtual card image for that pair. The constructor
 * fills both lists by index, so that a list row is also the number create_image expects.
 * press_create then goes through selection, confirmation, file name and creation in that order. A
 * step that is declined or fails returns false and leaves the dialog open; only a written image
 * sets created_ and closes it.
 */
#include "gui/card_image_dialog.h"

#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>

#include "card/card_image.h"
#include "gui/prompts.h"
#include "pathinfo/path_info.h"

namespace ab::gui {

namespace {

constexpr const char* kFilter = "Virtual SMC 파일 (*.smc)|*.smc||";

}  // namespace

CardImageDialog::CardImageDialog(QWidget* parent, Workbench& wb) : QDialog(parent), wb_(wb) {
    setWindowTitle("가상 Smart Media 파일 생성");
    setObjectName("dlg173");
    auto* grid = new QGridLayout(this);
    makers_ = new QComboBox(this);
    makers_->setObjectName("ctl1072");
    models_ = new QComboBox(this);
    models_->setObjectName("ctl1073");
    // Items go in by rising index and are not sorted, because press_create passes currentIndex()
    // straight on. With another order, the chosen text and the created chip would differ.
    for (int m = 0; m < yx::card::kMakerCount; ++m) makers_->addItem(yx::card::maker_name(m));
    for (int m = 0; m < yx::card::kModelCount; ++m) models_->addItem(qs(yx::card::model_name(m)));
    makers_->setCurrentIndex(0);  // SAMSUNG
    models_->setCurrentIndex(5);  // DI_32M
    grid->addWidget(new QLabel("제작사", this), 0, 0);
    grid->addWidget(makers_, 0, 1);
    grid->addWidget(new QLabel("Model", this), 1, 0);
    grid->addWidget(models_, 1, 1);
    auto* buttons = new QHBoxLayout;
    auto* create = new QPushButton("생 성", this);
    create->setObjectName("ctl1");
    auto* cancel = new QPushButton("취 소", this);
    cancel->setObjectName("ctl2");
    buttons->addWidget(create);
    buttons->addWidget(cancel);
    grid->addLayout(buttons, 2, 0, 1, 2);
    // Connected to press_create rather than accept(), so the dialog does not close until a file
    // has been written.
    connect(create, &QPushButton::clicked, this, [this] { press_create(); });
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
}

bool CardImageDialog::press_create() {
    const int maker = makers_->currentIndex(), model = models_->currentIndex();
    // currentIndex() is -1 for a list with nothing selected.
    if (maker < 0 || model < 0) {
        show_message(this, "제작사 및 모델을 꼭 선택해 주세요", "오류");
        return false;
    }
    const QString ask = QString("제작사 : %1\n모델 : %2\n위 정보로 파일을 생성할까요?")
                            .arg(makers_->currentText(), models_->currentText());
    if (!ask_yes_no(this, ask, "확인", MsgIcon::Question, false)) return false;

    FileRequest r;
    r.folder = qs(wb_.settings.read("SMCUtil", "vsmcpath"));
    r.filter = kFilter;
    r.default_suffix = "smc";
    r.confirm_overwrite = true;
    QString path = prompts().save_file(this, r);
    // A cancelled save dialog is asked again once; cancelling that one
    // too returns to this dialog instead of trapping the user.
    if (path.isEmpty()) {
        show_message(this, "파일 이름을 올바로 입력하세요", "확인");
        path = prompts().save_file(this, r);
        if (path.isEmpty()) return false;
    }
    // Remembered before the image is created, so the next save dialog starts in this folder even
    // when the creation fails.
    wb_.settings.write("SMCUtil", "vsmcpath", yx::folder_of(ss(path)));
    const yx::card::CreateResult result = yx::card::create_image(ss(path), maker, model);
    if (result != yx::card::CreateResult::Ok) {
        show_message(this, qs(yx::card::create_message(result)), "오류", MsgIcon::Error);
        return false;
    }
    // Set before accept(), so that whatever runs on closing already finds the path; it stays empty
    // while nothing has been created.
    created_ = path;
    accept();
    return true;
}

}  // namespace ab::gui
