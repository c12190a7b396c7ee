// The file dialog on Qt: the toolkit's own (non-native) dialog, so that the
// OK button can carry the label that the hook sets.
#include <QApplication>
#include <QCoreApplication>
#include <QFileDialog>
#include <QFileInfo>
#include <QMessageBox>
#include <QStringList>
#include <QTimer>

#include "platform/file_dialog.h"
#include "platform/system.h"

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
// Qt has the translation); true when the person says replace it. A stop
// signal answers no (the dialog under it is closed for the signal too).
bool replace_confirmed(QWidget* dialog, const std::string& path) {
  const QString text = QCoreApplication::translate("QFileDialog", "%1 already exists.\nDo you want to replace it?")
                           .arg(QFileInfo(QString::fromStdString(path)).fileName());
  QMessageBox box(QMessageBox::Warning, dialog->windowTitle(), text, QMessageBox::Yes | QMessageBox::No, dialog);
  box.setDefaultButton(QMessageBox::No);
  QTimer watch;
  QObject::connect(&watch, &QTimer::timeout, &box, [&box] {
    if (plat_stop_signal()) box.reject();
  });
  watch.start(50);
  return box.exec() == QMessageBox::Yes;
}

// The toolkit's dialog, which on OK completes the name as the caller will get
// it (plat_file_dialog_complete_name) and, for a save that asks before
// replacing, asks about that name while the dialog stays open: "No" leaves
// the person in the dialog. (Qt's own question would be about the name as
// typed, "box" for a box.dmf beside it.)
class FileDialog : public QFileDialog {
 public:
  FileDialog(const PlatFileDialogRequest& request, const QStringList& filters, bool custom)
      : QFileDialog(QApplication::activeWindow(), QString::fromStdString(request.title),
                    QString::fromStdString(request.folder)),
        request_(request), filters_(filters), custom_(custom) {
    setOption(QFileDialog::DontConfirmOverwrite, true);
  }
  // The filter index of the layer (0 the custom filter, 1.. the list).
  int filter_index() const {
    const int selected = static_cast<int>(filters_.indexOf(selectedNameFilter()));
    return selected < 0 ? request_.filter_index : (custom_ ? selected : selected + 1);
  }
  std::string completed_name() const {
    const QStringList chosen = selectedFiles();
    if (chosen.isEmpty()) return std::string();
    return plat_file_dialog_complete_name(chosen.first().toStdString(), request_, filter_index());
  }

 protected:
  void accept() override {
    const QStringList chosen = selectedFiles();
    // A folder is entered, not saved into.
    if (!chosen.isEmpty() && !QFileInfo(chosen.first()).isDir()) {
      const std::string path = completed_name();
      if (plat_file_dialog_asks_overwrite(path, request_) && !replace_confirmed(this, path)) return;
    }
    QFileDialog::accept();
  }

 private:
  const PlatFileDialogRequest& request_;
  QStringList filters_;
  bool custom_;
};

}  // namespace

int plat_file_dialog(PlatWindow, const PlatFileDialogRequest& request, PlatFileDialogAnswer* answer) {
  if (!QApplication::instance()) return 0;
  PlatFileDialogInit init;
  init.file_name = request.file_name;
  if (request.hook) request.hook(&init);

  QStringList filters;
  const bool custom = !request.custom_filter.empty();
  if (custom) filters << qt_filter(request.custom_description, request.custom_filter);
  for (const PlatFileFilter& f : request.filters) filters << qt_filter(f.description, f.pattern);
  FileDialog dialog(request, filters, custom);
  dialog.setOption(QFileDialog::DontUseNativeDialog, true);
  dialog.setWindowFlag(Qt::WindowStaysOnTopHint, true);
  dialog.setAcceptMode(request.save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
  dialog.setFileMode(request.save ? QFileDialog::AnyFile
                                  : (request.must_exist ? QFileDialog::ExistingFile : QFileDialog::AnyFile));
  dialog.setSizeGripEnabled(request.resizable);
  dialog.setNameFilters(filters);
  // Index 0 is the custom filter; 1.. the list.
  int list_index = custom ? request.filter_index : request.filter_index - 1;
  if (list_index < 0 || list_index >= filters.size()) list_index = 0;
  if (!filters.isEmpty()) dialog.selectNameFilter(filters[list_index]);
  if (!init.ok_label.empty()) dialog.setLabelText(QFileDialog::Accept, QString::fromStdString(init.ok_label));
  if (!init.file_name.empty()) dialog.selectFile(QString::fromStdString(init.file_name));
  if (dialog.exec() != QDialog::Accepted) return 0;
  const std::string path = dialog.completed_name();
  if (path.empty()) return 0;
  answer->path = path;
  answer->filter_index = dialog.filter_index();
  return 1;
}
