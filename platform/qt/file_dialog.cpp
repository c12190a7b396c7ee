// The file dialog on Qt: the toolkit's own (non-native) dialog, so that the
// OK button can carry the label that the hook sets.
#include <QApplication>
#include <QCoreApplication>
#include <QFileDialog>
#include <QFileInfo>
#include <QMessageBox>
#include <QStringList>

#include "platform/file_dialog.h"

namespace {

// "DMF(*.DMF)" with "*.DMF;*.STL" -> "DMF(*.DMF) (*.DMF *.STL)": Qt reads the
// patterns from the last parentheses.
QString qt_filter(const std::string& description, const std::string& pattern) {
  std::string p = pattern;
  for (char& c : p) {
    if (c == ';') c = ' ';
  }
  return QString::fromStdString(description + " (" + p + ")");
}

// The question before a file is replaced, in Qt's own words (translated where
// Qt has the translation); true when the person says replace it.
bool replace_confirmed(QWidget* dialog, const std::string& path) {
  const QString text = QCoreApplication::translate("QFileDialog", "%1 already exists.\nDo you want to replace it?")
                           .arg(QFileInfo(QString::fromStdString(path)).fileName());
  return QMessageBox::warning(dialog, dialog->windowTitle(), text, QMessageBox::Yes | QMessageBox::No,
                              QMessageBox::No) == QMessageBox::Yes;
}

}  // namespace

int plat_file_dialog(PlatWindow, const PlatFileDialogRequest& request, PlatFileDialogAnswer* answer) {
  if (!QApplication::instance()) return 0;
  PlatFileDialogInit init;
  init.file_name = request.file_name;
  if (request.hook) request.hook(&init);

  QFileDialog dialog(QApplication::activeWindow(), QString::fromStdString(request.title),
                     QString::fromStdString(request.folder));
  dialog.setOption(QFileDialog::DontUseNativeDialog, true);
  dialog.setWindowFlag(Qt::WindowStaysOnTopHint, true);
  dialog.setAcceptMode(request.save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
  dialog.setFileMode(request.save ? QFileDialog::AnyFile
                                  : (request.must_exist ? QFileDialog::ExistingFile : QFileDialog::AnyFile));
  // Qt would ask about the name as typed ("box"); the question comes below,
  // about the name completed with its extension and spelling.
  dialog.setOption(QFileDialog::DontConfirmOverwrite, true);
  dialog.setSizeGripEnabled(request.resizable);
  QStringList filters;
  const bool custom = !request.custom_filter.empty();
  if (custom) filters << qt_filter(request.custom_description, request.custom_filter);
  for (const PlatFileFilter& f : request.filters) filters << qt_filter(f.description, f.pattern);
  dialog.setNameFilters(filters);
  // Index 0 is the custom filter; 1.. the list.
  int list_index = custom ? request.filter_index : request.filter_index - 1;
  if (list_index < 0 || list_index >= filters.size()) list_index = 0;
  if (!filters.isEmpty()) dialog.selectNameFilter(filters[list_index]);
  if (!init.ok_label.empty()) dialog.setLabelText(QFileDialog::Accept, QString::fromStdString(init.ok_label));
  if (!init.file_name.empty()) dialog.selectFile(QString::fromStdString(init.file_name));
  for (;;) {
    if (dialog.exec() != QDialog::Accepted) return 0;
    const QStringList chosen = dialog.selectedFiles();
    if (chosen.isEmpty()) return 0;
    const int selected = static_cast<int>(filters.indexOf(dialog.selectedNameFilter()));
    const int index = selected < 0 ? request.filter_index : (custom ? selected : selected + 1);
    const std::string path = plat_file_dialog_complete_name(chosen.first().toStdString(), request, index);
    // "No" goes back to the dialog with the completed name, as Qt's own
    // question does with the typed one.
    if (plat_file_dialog_asks_overwrite(path, request) && !replace_confirmed(&dialog, path)) {
      dialog.selectFile(QString::fromStdString(path));
      continue;
    }
    answer->path = path;
    answer->filter_index = index;
    return 1;
  }
}
