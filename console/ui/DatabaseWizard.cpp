/*
 * Lays out two exclusive radio options, each followed by a clickable description that checks its
 * option. Execute sets the descriptions' texts, runs the dialog modally and on OK reports whether
 * the create option was chosen. CheckFields passes both check states to
 * core::CheckDatabaseWizardChoice, so whether OK may close the dialog rests on that rule.
 */
#include "console/ui/DatabaseWizard.h"

#include <QButtonGroup>
#include <QVBoxLayout>

namespace harlune::ui {

namespace {

TClickableLabel* AddDescription(QWidget* dialog, QVBoxLayout* body, QRadioButton* option, const char* name) {
  auto* label = new TClickableLabel(dialog);
  label->setObjectName(QString::fromLatin1(name));
  label->setWordWrap(true);
  // The 20-pixel left margin indents the description under its option, and the 8 pixels below
  // separate it from the next option.
  label->setContentsMargins(20, 0, 0, 8);
  body->addWidget(label);
  // The option is the connection's context, so a click on the description checks exactly its own
  // option.
  QObject::connect(label, &TClickableLabel::clicked, option, [option] { option->setChecked(true); });
  return label;
}

}  // namespace

TfrmDBWizard::TfrmDBWizard(IMessageBoxes& boxes, QWidget* parent) : TCheckedDialog(boxes, "html/hs50.htm", parent) {
  setWindowTitle(QStringLiteral("DBWizard"));
  SetTitleBand(QStringLiteral("Database Wizard"), QStringLiteral("Please choose your database options"));
  // The button group makes the two options exclusive; it is a child of the dialog, so it lives as
  // long as the dialog.
  auto* group = new QButtonGroup(this);
  rbCreateNew = new QRadioButton(QStringLiteral("Create new database"), this);
  rbCreateNew->setObjectName(QStringLiteral("rbCreateNew"));
  rbConnect = new QRadioButton(QStringLiteral("Connect to existing"), this);
  rbConnect->setObjectName(QStringLiteral("rbConnect"));
  group->addButton(rbCreateNew);
  group->addButton(rbConnect);
  Body()->addWidget(rbCreateNew);
  lblCreateInfo = AddDescription(this, Body(), rbCreateNew, "lblCreateInfo");
  Body()->addWidget(rbConnect);
  lblConnectInfo = AddDescription(this, Body(), rbConnect, "lblConnectInfo");
  Body()->addStretch(1);
}

int TfrmDBWizard::Execute(bool& createNew) {
  lblCreateInfo->setText(
      QStringLiteral("Choose this option if this is the first time you have run Harlune and need to create a fresh new "
                     "database."));
  lblConnectInfo->setText(QStringLiteral("Choose this option if you want to connect to an existing database."));
  const int result = exec();
  // Only on OK is createNew written; on Cancel it is not touched.
  if (result == QDialog::Accepted) createNew = rbCreateNew->isChecked();
  return result;
}

core::TCheckResult TfrmDBWizard::CheckFields() {
  return core::CheckDatabaseWizardChoice(rbCreateNew->isChecked(), rbConnect->isChecked());
}

}  // namespace harlune::ui
