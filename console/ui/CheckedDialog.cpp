/*
 * Builds the editing dialogs' shared frame and small field helpers. The constructor lays out a
 * body layout above a button row; subclasses fill Body(), and SetTitleBand puts the band at its
 * top. OK runs CheckFields, shows the first failure and focuses its field, and otherwise asks
 * ConfirmOk before accepting; an exception from either becomes an error box. Each time the dialog
 * is shown, the tab order is rearranged so that the fields come before the buttons.
 */
#include "console/ui/CheckedDialog.h"

#include <QCheckBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QVBoxLayout>
#include <algorithm>
#include <exception>

#include "console/core/AdminTexts.h"
#include "console/ui/HelpKeyword.h"

namespace harlune::ui {

namespace {

constexpr const char* kErrorCaption = "Harlune Admin";

}  // namespace

void TClickableLabel::mousePressEvent(QMouseEvent* event) {
  QLabel::mousePressEvent(event);
  // The base handler runs for every mouse button; only the left button emits clicked.
  if (event->button() == Qt::LeftButton) emit clicked();
}

QWidget* MakeTitleBand(const QString& title, const QString& description, QWidget* parent) {
  auto* band = new QWidget(parent);
  band->setObjectName(QStringLiteral("TitleBand"));
  // Without auto-fill the band would not paint its white Window colour behind the labels.
  band->setAutoFillBackground(true);
  QPalette palette = band->palette();
  palette.setColor(QPalette::Window, Qt::white);
  palette.setColor(QPalette::WindowText, Qt::black);
  band->setPalette(palette);
  auto* layout = new QVBoxLayout(band);
  auto* titleLabel = new QLabel(title, band);
  titleLabel->setObjectName(QStringLiteral("lblTitle"));
  QFont bold = titleLabel->font();
  bold.setBold(true);
  titleLabel->setFont(bold);
  auto* descriptionLabel = new QLabel(description, band);
  descriptionLabel->setObjectName(QStringLiteral("lblDescription"));
  layout->addWidget(titleLabel);
  layout->addWidget(descriptionLabel);
  return band;
}

QLineEdit* AddLineEdit(QWidget* parent, QFormLayout* form, const QString& label, const char* name) {
  auto* edit = new QLineEdit(parent);
  edit->setObjectName(QString::fromLatin1(name));
  form->addRow(label, edit);
  return edit;
}

QCheckBox* AddCheckBox(QWidget* parent, QFormLayout* form, const QString& caption, const char* name) {
  auto* box = new QCheckBox(caption, parent);
  box->setObjectName(QString::fromLatin1(name));
  form->addRow(QString(), box);
  return box;
}

void WideEnoughFor(QLineEdit* edit, const QString& sample) {
  // The minimum width is the sample's text width plus 16 pixels for the edit's frame and inner
  // margins.
  constexpr int kFrameAndMargins = 16;
  edit->setMinimumWidth(edit->fontMetrics().horizontalAdvance(sample) + kFrameAndMargins);
}

void WholeTextAsToolTip(QLineEdit* edit) {
  // The edit itself is the connection's context object, so the connection ends when the edit is
  // destroyed.
  QObject::connect(edit, &QLineEdit::textChanged, edit, [edit](const QString& text) { edit->setToolTip(text); });
}

TCheckedDialog::TCheckedDialog(IMessageBoxes& boxes, std::optional<std::string> helpPage, QWidget* parent)
    : QDialog(parent), Boxes(boxes), HelpPageName(std::move(helpPage)) {
  setModal(true);
  auto* outer = new QVBoxLayout(this);
  BodyLayout = new QVBoxLayout;
  outer->addLayout(BodyLayout, 1);

  auto* buttons = new QHBoxLayout;
  buttons->addStretch(1);
  auto* ok = new QPushButton(QStringLiteral("OK"), this);
  ok->setObjectName(QStringLiteral("btnOK"));
  ok->setDefault(true);
  auto* cancel = new QPushButton(QStringLiteral("Cancel"), this);
  cancel->setObjectName(QStringLiteral("btnCancel"));
  buttons->addWidget(ok);
  buttons->addWidget(cancel);
  // ArrangeFocus uses this list to tell buttons from fields. Its first and last entries also bound
  // the walk through the focus chain.
  Buttons = {ok, cancel};
  connect(ok, &QPushButton::clicked, this, &TCheckedDialog::OkClicked);
  connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
  if (HelpPageName) {
    auto* help = new QPushButton(QStringLiteral("Help"), this);
    help->setObjectName(QStringLiteral("btnHelp"));
    buttons->addWidget(help);
    Buttons.push_back(help);
    // HelpPage is asked for on each click, so a subclass that overrides it can change the page
    // while the dialog is open.
    connect(help, &QPushButton::clicked, this, [this] { OpenHelpPage(HelpPage(), ErrorBoxOf(Boxes)); });
  }
  outer->addLayout(buttons);
}

void TCheckedDialog::SetTitleBand(const QString& title, const QString& description) {
  // A second call only replaces the texts of the existing band instead of adding another band.
  if (TitleBand) {
    TitleBand->findChild<QLabel*>(QStringLiteral("lblTitle"))->setText(title);
    TitleBand->findChild<QLabel*>(QStringLiteral("lblDescription"))->setText(description);
    return;
  }
  TitleBand = MakeTitleBand(title, description, this);
  // Index 0 keeps the band above any fields added to the body before it.
  BodyLayout->insertWidget(0, TitleBand);
}

void TCheckedDialog::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  ArrangeFocus();
}

void TCheckedDialog::ArrangeFocus() {
  const auto isButton = [this](QWidget* widget) {
    return std::find(Buttons.begin(), Buttons.end(), widget) != Buttons.end();
  };
  // The buttons were made before the fields, so the chain starts with them; the fields follow in
  // the order they were made. Moving the buttons behind the last field puts the fields first.
  std::vector<QWidget*> fields;
  // Starting after the last button and stopping on reaching OK, the first button, visits every
  // other widget in the chain once.
  for (QWidget* widget = Buttons.back()->nextInFocusChain(); widget != Buttons.front();
       widget = widget->nextInFocusChain()) {
    // A widget counts as a field only if Tab can reach it and it lies inside this dialog.
    if (!isButton(widget) && (widget->focusPolicy() & Qt::TabFocus) && isAncestorOf(widget)) fields.push_back(widget);
  }
  // A dialog without fields keeps Qt's default order and focus.
  if (fields.empty()) return;
  QWidget* previous = fields.back();
  // The buttons are chained after the last field in the order OK, Cancel, Help.
  for (QWidget* button : Buttons) {
    setTabOrder(previous, button);
    previous = button;
  }
  QWidget* focused = focusWidget();
  // A field that already has the focus, for example one the subclass chose before showing, is left
  // alone.
  if (focused != nullptr && !isButton(focused)) return;
  for (QWidget* field : fields) {
    const auto* edit = qobject_cast<QLineEdit*>(field);
    // Disabled fields, hidden fields and read-only line edits are passed over for the first focus.
    if (field->isEnabled() && field->isVisible() && (edit == nullptr || !edit->isReadOnly())) {
      field->setFocus(Qt::TabFocusReason);
      return;
    }
  }
}

void TCheckedDialog::FocusControl(const std::string& name) {
  if (name.empty()) return;
  // If no child has that name, the focus stays where it is.
  if (auto* control = findChild<QWidget*>(ToQt(name))) control->setFocus(Qt::OtherFocusReason);
}

void TCheckedDialog::OkClicked() {
  try {
    // A non-empty result is the first check that failed. Its message is shown and its named field
    // gets the focus.
    if (const core::TCheckResult failure = CheckFields()) {
      Boxes.Information(failure->Message);
      FocusControl(failure->Focus);
      return;
    }
    if (ConfirmOk()) accept();
  } catch (const std::exception& error) {
    // The box shows kErrorPrefix followed by the exception's message, and the dialog stays open.
    Boxes.Error(kErrorCaption, std::string(core::text::kErrorPrefix) + error.what());
  }
}

}  // namespace harlune::ui
