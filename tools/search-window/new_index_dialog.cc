/*
 * Builds a form that collects the settings of a new index and hands them back as one NewIndex. The
 * button that accepts the form stays disabled until there is a description and at least one
 * folder; UpdateOk decides this again after each change to either. The caller runs the dialog and,
 * when it was accepted, calls Index, which reads the widgets as they stand and turns the pattern
 * fields into lists.
 */
#include "new_index_dialog.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRegularExpression>

namespace search_window {
namespace {

// A run of blanks, semicolons and commas counts as one separator: "*.txt, *.html;*.pdf" gives
// three patterns. Empty or blank text gives an empty list, and a pattern cannot itself hold a
// blank.
QStringList Patterns(const QString& text) {
  return text.split(QRegularExpression(QStringLiteral("[\\s;,]+")), Qt::SkipEmptyParts);
}

}  // namespace

NewIndexDialog::NewIndexDialog(QWidget* parent) : QDialog(parent) {
  setWindowTitle(tr("New index"));
  auto* form = new QFormLayout(this);
  description_ = new QLineEdit(this);
  description_->setPlaceholderText(tr("My documents"));
  form->addRow(tr("Description"), description_);
  folders_ = new QListWidget(this);
  auto* add = new QPushButton(tr("Add folder…"), this);
  auto* remove = new QPushButton(tr("Remove"), this);
  // Made without a parent; the form takes it over when the row is added.
  auto* folder_buttons = new QHBoxLayout();
  folder_buttons->addWidget(add);
  folder_buttons->addWidget(remove);
  folder_buttons->addStretch();
  form->addRow(tr("Folders"), folders_);
  form->addRow(QString(), folder_buttons);
  subfolders_ = new QCheckBox(tr("With their subfolders"), this);
  subfolders_->setChecked(true);
  form->addRow(QString(), subfolders_);
  types_ = new QLineEdit(this);
  types_->setPlaceholderText(tr("every file; or *.txt *.html *.pdf"));
  form->addRow(tr("File types"), types_);
  excluded_ = new QLineEdit(this);
  excluded_->setPlaceholderText(tr("*.log *.tmp"));
  form->addRow(tr("Left out"), excluded_);
  excluded_folders_ = new QLineEdit(this);
  excluded_folders_->setPlaceholderText(tr(".git node_modules build"));
  form->addRow(tr("Folders left out"), excluded_folders_);
  case_ = new QCheckBox(tr("Case-sensitive"), this);
  accents_ = new QCheckBox(tr("Accent-sensitive"), this);
  form->addRow(tr("Words"), case_);
  form->addRow(QString(), accents_);
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
  ok_ = buttons->button(QDialogButtonBox::Ok);
  ok_->setText(tr("Create"));
  form->addRow(buttons);
  connect(add, &QPushButton::clicked, this, &NewIndexDialog::AddFolder);
  connect(remove, &QPushButton::clicked, this, [this] {
    // Deleting an item also takes it out of the list. With no current item this deletes a null
    // pointer, which does nothing.
    delete folders_->currentItem();
    UpdateOk();
  });
  // Covers edits of the description alone. The folder list has no such connection, so AddFolder
  // and the remove button call UpdateOk themselves.
  connect(description_, &QLineEdit::textChanged, this, &NewIndexDialog::UpdateOk);
  connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
  UpdateOk();
}

void NewIndexDialog::AddFolder() {
  const QString folder = QFileDialog::getExistingDirectory(this, tr("Folder to index"));
  // Empty when the folder chooser was cancelled.
  if (folder.isEmpty()) return;
  if (folders_->findItems(folder, Qt::MatchExactly).isEmpty()) folders_->addItem(folder);
  // Offers the folder's last name as the description, "docs" for "/home/me/docs", but leaves a
  // text already entered as it is.
  if (description_->text().isEmpty()) description_->setText(QFileInfo(folder).fileName());
  UpdateOk();
}

void NewIndexDialog::UpdateOk() {
  // Trimmed here as in Index, so a description of blanks alone does not enable the button and then
  // come out empty.
  ok_->setEnabled(!description_->text().trimmed().isEmpty() && folders_->count() > 0);
}

NewIndex NewIndexDialog::Index() const {
  NewIndex index;
  index.description = description_->text().trimmed();
  for (int row = 0; row < folders_->count(); ++row) index.folders << folders_->item(row)->text();
  index.subfolders = subfolders_->isChecked();
  index.types = Patterns(types_->text());
  index.excluded = Patterns(excluded_->text());
  index.excluded_folders = Patterns(excluded_folders_->text());
  index.case_sensitive = case_->isChecked();
  index.accent_sensitive = accents_->isChecked();
  return index;
}

}  // namespace search_window
