#include <QTest>
class OfflineSyncTest : public QObject {
    Q_OBJECT
};
QTEST_MAIN(OfflineSyncTest)
#include "test_offline_sync.moc"
