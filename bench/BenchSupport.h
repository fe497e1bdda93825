#pragma once

#include <QDir>
#include <QMainWindow>
#include <QString>
#include <functional>
#include <optional>

class QMdiArea;

// What every benchmark program sets up the same way: the data source it measures,
// the generated database behind it, and the program's window.
namespace bench {

// The database file with `clients` generated clients in the work folder, made the
// first time and kept for later runs. Ends the program when it cannot be made.
QString generatedDatabase(const QDir& work, int clients);

// A data source of the benchmark's own in the work folder, for the database file or
// for the server that PGHOST, PGPORT, PGUSER and PGDATABASE name, as a desk's would
// name it; the machine's ODBC files are not touched. The shared connection is set
// back to the program's defaults.
void pointDataSourceAtFile(const QDir& work, const QString& databaseFile);
void pointDataSourceAtServer(const QDir& work);

// The server the PG* variables name, with the benchmark's defaults.
QString serverSetting(const char* variable, const QString& fallback);

// Fills the empty server database the PG* variables name from the generated file, as
// --copy-from does, and returns the seconds it took; 0 when it already holds exactly
// `clients` clients. Ends the program when it holds others or cannot be filled.
double fillServer(const QDir& work, int clients);

// The main window's workspace, where the screens open as they do in the program,
// with every message box recorded instead of shown.
class ProgramWindow {
public:
    ProgramWindow();
    ~ProgramWindow();
    ProgramWindow(const ProgramWindow&) = delete;
    ProgramWindow& operator=(const ProgramWindow&) = delete;

private:
    QMainWindow m_window;
    QMdiArea* m_workspace;
};

// What a server benchmark is run with: CLIENTS WORK_FOLDER on its command line, the
// server named by PGHOST, PGPORT, PGUSER and PGDATABASE.
struct ServerRun {
    int clients = 0;
    QDir work;
};

// The start every server benchmark shares: reads its command line (printing the usage
// and returning nothing when it is wrong), points the data source at the server and
// fills it from the generated file when it does not hold those clients yet.
std::optional<ServerRun> startServerRun(const QStringList& arguments, const QString& program);

// The machine's load average over the last minute, printed beside the figures.
double loadAverage();

// The longest wait between turns of the event loop while an action runs on the window
// thread (from its start to the paint after it), in seconds: work done elsewhere, or
// in long work's own loop, keeps the window answering.
double longestWaitDuring(const std::function<void()>& action);

// A figure from /proc/self/status in kB, e.g. "VmRSS:".
qint64 statusKb(const char* field);

} // namespace bench
