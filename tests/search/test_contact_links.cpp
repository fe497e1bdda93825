/*
 * Tests the helpers that turn the e-mail and phone boxes' text into mailto and tel links, the two
 * buttons that open those links, and copying from grid cells. The two URL tests are data driven:
 * each row pairs typed text with the expected link, and an empty expected link means the result
 * must be invalid. The button test sends both schemes to a recorder object through
 * QDesktopServices, so clicks record URLs and start no program; it removes the handlers at its
 * end. The copy test shows the grid, because it sends key events and reads the system clipboard.
 */
#include "search/ContactLinks.h"
#include "ui/Grid.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QDesktopServices>
#include <QMenu>
#include <QPlainTextEdit>
#include <QTest>
#include <QTimer>
#include <QToolButton>

namespace {

// Stands in for the desktop's mail program and dialer.
class UrlRecorder : public QObject {
    Q_OBJECT
public:
    // Every URL handed to the recorder, in the order the handler was called.
    QList<QUrl> opened;
public slots:
    // QDesktopServices calls this slot by name with the URL, so it must stay a slot that takes a
    // QUrl.
    void open(const QUrl& url) { opened << url; }
};

} // namespace

class ContactLinksTest : public QObject {
    Q_OBJECT
private slots:
    void mailtoUrls_data();
    void mailtoUrls();
    void telUrls_data();
    void telUrls();
    void buttonsOpenTheDesktopsMailAndDialer();
    void everyGridCellCopies();
};

void ContactLinksTest::mailtoUrls_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("url");
    QTest::newRow("one") << "ann@example.com"
                         << "mailto:ann@example.com";
    // Addresses split over lines, or by semicolons with spaces around them, end up comma-separated
    // in one link.
    QTest::newRow("two lines") << "ann@example.com\r\nbob@example.org"
                               << "mailto:ann@example.com,bob@example.org";
    QTest::newRow("semicolons, spaces") << " ann@example.com ; bob@example.org"
                                        << "mailto:ann@example.com,bob@example.org";
    QTest::newRow("not an address") << "call first"
                                    << "";
    QTest::newRow("empty") << ""
                           << "";
}

void ContactLinksTest::mailtoUrls()
{
    QFETCH(QString, text);
    QFETCH(QString, url);
    const QUrl made = search::mailtoUrl(text);
    // For refused text only validity is compared, because the string form of an invalid URL is not
    // checked.
    QCOMPARE(made.isValid(), !url.isEmpty());
    if (!url.isEmpty())
        QCOMPARE(made.toString(), url);
}

void ContactLinksTest::telUrls_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("url");
    QTest::newRow("spaces and dashes") << "080 555-1234"
                                       << "tel:0805551234";
    QTest::newRow("international") << "+44 (20) 7946 0958"
                                   << "tel:+442079460958";
    // The slash ends the first number, so only the digits before it remain.
    QTest::newRow("first of several") << "080 555 / 090 666"
                                      << "tel:080555";
    QTest::newRow("no digits") << "ask reception"
                               << "";
    // A plus sign with no digits after it gives no link.
    QTest::newRow("plus alone") << "+"
                                << "";
}

void ContactLinksTest::telUrls()
{
    QFETCH(QString, text);
    QFETCH(QString, url);
    const QUrl made = search::telUrl(text);
    QCOMPARE(made.isValid(), !url.isEmpty());
    if (!url.isEmpty())
        QCOMPARE(made.toString(), url);
}

void ContactLinksTest::buttonsOpenTheDesktopsMailAndDialer()
{
    UrlRecorder recorder;
    // Both schemes go to the recorder's open slot, so the clicks below are recorded.
    QDesktopServices::setUrlHandler(QStringLiteral("mailto"), &recorder, "open");
    QDesktopServices::setUrlHandler(QStringLiteral("tel"), &recorder, "open");
    QWidget window;
    auto* email = new QPlainTextEdit(&window);
    auto* phone = new QPlainTextEdit(&window);
    search::ContactLinks links(email, phone, &window);
    // Both boxes are empty here, so the buttons start disabled; filling the boxes must enable
    // them.
    QVERIFY(!links.cmdMail()->isEnabled());
    QVERIFY(!links.cmdCall()->isEnabled());
    QVERIFY(!links.cmdMail()->accessibleName().isEmpty());

    email->setPlainText(QStringLiteral("ann@example.com"));
    phone->setPlainText(QStringLiteral("080 555"));
    QVERIFY(links.cmdMail()->isEnabled() && links.cmdCall()->isEnabled());
    links.cmdMail()->click();
    links.cmdCall()->click();
    QCOMPARE(recorder.opened,
             (QList<QUrl>{QUrl(QStringLiteral("mailto:ann@example.com")), QUrl(QStringLiteral("tel:080555"))}));

    // Handlers are process-wide and hold a pointer to the recorder, which is destroyed at the end
    // of this function.
    QDesktopServices::unsetUrlHandler(QStringLiteral("mailto"));
    QDesktopServices::unsetUrlHandler(QStringLiteral("tel"));
}

void ContactLinksTest::everyGridCellCopies()
{
    ui::Grid grid;
    grid.setCols(2);
    grid.setRows(3);
    grid.setTextMatrix(1, 0, QStringLiteral("Ann"));
    grid.setTextMatrix(2, 1, QStringLiteral("Bob & Co"));
    grid.resize(300, 200);
    grid.show();
    // Key clicks and the clipboard need the grid to be on screen.
    QVERIFY(QTest::qWaitForWindowExposed(&grid));

    // From the keyboard: Ctrl+C on the current cell.
    grid.setCurrentIndex(grid.model()->index(0, 0));
    QTest::keyClick(&grid, Qt::Key_C, Qt::ControlModifier);
    QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("Ann"));

    // From the context menu of another cell, which need not be the current one.
    const QRect cell = grid.visualRect(grid.model()->index(1, 1));
    // Queued before the menu is requested, so it runs once control reaches an event loop with the
    // popup open. It checks that the menu has a single Copy action, triggers it and closes the
    // menu.
    QTimer::singleShot(0, this, [] {
        auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        QVERIFY(menu);
        QCOMPARE(menu->actions().size(), 1);
        QCOMPARE(menu->actions().first()->text(), QStringLiteral("&Copy"));
        menu->actions().first()->trigger();
        menu->close();
    });
    // Asks for the menu at the centre of the cell in row 1, column 1, while the current cell stays
    // at row 0, column 0.
    emit grid.customContextMenuRequested(cell.center());
    QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("Bob & Co"));
}

QTEST_MAIN(ContactLinksTest)
#include "test_contact_links.moc"
