// kestle: the desktop program.
#include <QApplication>
#include <QIcon>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "app_paths.h"
#include "config/environment.h"
#include "config/ini.h"
#include "engine/session.h"
#include "main_window.h"
#include "message_notifier.h"
#include "signal_watch.h"

namespace {

constexpr const char* kUsage = R"(Usage: kestle [options] [FILE]

Opens FILE (a capture in pcap, pcapng, Sniffer, Netmon 1 or 2, NetXRay or
5View format, possibly gzip-compressed) in the Kestle window, or an empty
window without one.

  --version   print the version
  --help      show this text

Qt's own options (such as -platform and -style) are understood as well.
)";

constexpr const char* kUnreadSettings =
    "The settings file could not be read: the default settings are used";
constexpr const char* kUnreadDataFile = "A data file could not be read and is not used";

}  // namespace

int main(int argc, char** argv) {
  // Before any thread starts, so that every thread has them blocked: the
  // window reads them (SignalWatch) and closes.
  kestle::ui::SignalWatch::BlockEndingSignals();
  kestle::ShareOneHeap();
  // Answered before the window system is reached, so that they work
  // without a display.
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--version") == 0) {
      std::printf("kestle %s\n", KESTLE_VERSION_TEXT);
      return 0;
    }
    if (std::strcmp(argv[i], "--help") == 0 || std::strcmp(argv[i], "-h") == 0) {
      std::fputs(kUsage, stdout);
      return 0;
    }
  }
  QApplication app(argc, argv);
  QApplication::setApplicationName("Kestle");
  QApplication::setOrganizationName("Quorrel Software");
  QApplication::setApplicationVersion(KESTLE_VERSION_TEXT);
  // The desktop entry's name, so that the desktop pairs windows with it.
  QGuiApplication::setDesktopFileName("com.quorrel.Kestle");
  QIcon icon;
  for (const int size : {16, 32, 48, 64, 128, 256})
    icon.addFile(QString(":/app/kestle-%1.png").arg(size), QSize(size, size));
  QApplication::setWindowIcon(QIcon::fromTheme("kestle", icon));

  // A file that is there but cannot be read (not a regular file, too
  // large) is said once the window shows; a missing one is not.
  std::vector<std::string> unread;
  auto note = [&unread](const char* text, const QString& path, const kestle::ReadFailure& f) {
    if (!f.Missing) unread.push_back(kestle::FileMessage(text, path.toStdString(), 0, f.Why));
  };
  kestle::ReadFailure failure;
  const QString iniPath = kestle::ui::SettingsFilePath();
  kestle::IniFile ini;
  if (!ini.Load(iniPath.toStdString(), &failure)) note(kUnreadSettings, iniPath, failure);
  kestle::Environment env;
  env.Load(ini);
  const QString vendors = kestle::ui::DataFilePath("Kestlemac.txt");
  if (!vendors.isEmpty() && !env.Vendors.Load(vendors.toStdString(), &failure))
    note(kUnreadDataFile, vendors, failure);
  const QString snmpNames = kestle::ui::DataFilePath("Kestlesnmp.txt");
  if (!snmpNames.isEmpty() && !env.SnmpNames.Load(snmpNames.toStdString(), &failure))
    note(kUnreadDataFile, snmpNames, failure);

  kestle::ui::MessageBoxNotifier notifier;
  kestle::ui::MainWindow window(env, ini, iniPath, notifier);
  notifier.SetParent(&window);
  window.show();
  for (const std::string& m : unread) notifier.Message(m);
  window.OpenFromArguments(QApplication::arguments());
  return QApplication::exec();
}
