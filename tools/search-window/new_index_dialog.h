// The New index dialog: a description, folders chosen with the folder
// chooser (with or without their subfolders), the file types taken and
// left out, and how words compare (case, accents). Window thread.
#ifndef SEARCH_WINDOW_NEW_INDEX_DIALOG_H_
#define SEARCH_WINDOW_NEW_INDEX_DIALOG_H_

#include <QDialog>

#include "index_job_worker.h"

class QCheckBox;
class QLineEdit;
class QListWidget;

namespace search_window {

class NewIndexDialog : public QDialog {
  Q_OBJECT

 public:
  explicit NewIndexDialog(QWidget* parent = nullptr);
  // What the dialog holds now.
  NewIndex Index() const;

 private:
  void AddFolder();
  void UpdateOk();

  QLineEdit* description_ = nullptr;
  QListWidget* folders_ = nullptr;
  QCheckBox* subfolders_ = nullptr;
  QLineEdit* types_ = nullptr;
  QLineEdit* excluded_ = nullptr;
  QLineEdit* excluded_folders_ = nullptr;
  QCheckBox* case_ = nullptr;
  QCheckBox* accents_ = nullptr;
  QPushButton* ok_ = nullptr;
};

}  // namespace search_window

#endif  // SEARCH_WINDOW_NEW_INDEX_DIALOG_H_
