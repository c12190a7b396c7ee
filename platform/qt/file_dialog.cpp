// The file dialog on Qt: the toolkit's own (non-native) dialog, so that the
// OK button can carry the label that the hook sets.
#include <QApplication>
#include <QFileDialog>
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
  dialog.setOption(QFileDialog::DontConfirmOverwrite, !request.confirm_overwrite);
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
  if (dialog.exec() != QDialog::Accepted) return 0;
  const QStringList chosen = dialog.selectedFiles();
  if (chosen.isEmpty()) return 0;
  const int selected = static_cast<int>(filters.indexOf(dialog.selectedNameFilter()));
  const int index = selected < 0 ? request.filter_index : (custom ? selected : selected + 1);
  answer->path = plat_file_dialog_complete_name(chosen.first().toStdString(), request, index);
  answer->filter_index = index;
  return 1;
}
