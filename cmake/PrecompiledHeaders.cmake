# Most of a source file's compile time goes into reading Qt's headers again. Each
# library reads the ones its files share from a header compiled once for the library,
# and the tests, which are one file each, share a single one made for their support
# library. Each list keeps to its layer's Qt modules, so that the rules in core still
# compile against Qt Core alone.
option(QUORVENDALE_PCH "Precompile the Qt headers shared by each library's files" ON)

set(QUORVENDALE_PCH_CORE
    <QByteArray> <QDate> <QDateTime> <QHash> <QList> <QObject> <QString> <QStringList> <QTime> <QVariant>
    <algorithm> <functional> <memory> <optional> <vector>)
set(QUORVENDALE_PCH_DATA ${QUORVENDALE_PCH_CORE} <QSqlDatabase> <QSqlError> <QSqlQuery> <QSqlRecord>)
set(QUORVENDALE_PCH_WIDGETS
    ${QUORVENDALE_PCH_DATA}
    <QApplication> <QComboBox> <QDialog> <QGridLayout> <QHBoxLayout> <QHeaderView> <QLabel> <QLineEdit>
    <QMessageBox> <QPlainTextEdit> <QPushButton> <QTableView> <QTimer> <QVBoxLayout> <QWidget>)
set(QUORVENDALE_PCH_TESTS ${QUORVENDALE_PCH_WIDGETS} <QSignalSpy> <QTemporaryDir> <QTest>)

# quorvendale_precompile(target CORE|DATA|WIDGETS|TESTS)
function(quorvendale_precompile target layer)
    if(QUORVENDALE_PCH)
        target_precompile_headers(${target} PRIVATE ${QUORVENDALE_PCH_${layer}})
    endif()
endfunction()

# The tests build one file each: they reuse the precompiled header of the support
# library they link, which is made with the same flags. Libraries of one layer whose
# Qt modules, and so whose compile definitions, are the same share one header as well
# (the data rooms and the database builder; ui, clients and admin): a library that
# later links another Qt module gets a header of its own again, which the compiler
# says at once (-Winvalid-pch, an error with warnings as errors; clang refuses it).
function(quorvendale_reuse_precompiled target from)
    if(QUORVENDALE_PCH)
        target_precompile_headers(${target} REUSE_FROM ${from})
    endif()
endfunction()
