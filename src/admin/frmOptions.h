#pragma once

#include "admin/frmstatusaddremove.h"

#include <QPointer>
#include <QWidget>

class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QTabWidget;

namespace admin {

class PurgePeriodPage;

// The "Options" screen: the statuses with their numbers of clients on one page and
// the cities of each country on the other. Loading it reads both from the database.
class frmOptions : public QWidget {
    Q_OBJECT
public:
    enum Tab { StatusTab = 0, CityTab = 1, TeamTab = 2, PurgeTab = 3 };
    // Columns of the status grid.
    enum StatusColumn { SerialCol = 0, StatusNameCol = 1, ClientsCol = 2, StatusIdCol = 3 };

    explicit frmOptions(QWidget* parent = nullptr);

    QTabWidget* SSTab1() const { return m_tabs; }
    ui::Grid* flxgrdStatus() const { return m_statusGrid; }
    QPushButton* cmdAddNew() const { return m_addStatus; }
    QListWidget* lstCountry() const { return m_countries; }
    QListWidget* lstExcity() const { return m_cities; }
    QLineEdit* txtCityName() const { return m_cityName; }
    QPushButton* cmdAddcity() const { return m_addCity; }
    QLabel* lbladdcity() const { return m_cityTitle; }
    PurgePeriodPage* purgePeriod() const { return m_purgePeriod; }
    // The status dialog while it is open.
    frmstatusaddremove* statusDialog() const { return m_statusDialog; }

    // Writes every status with its number of clients; needs the connection open.
    void FillStatusGrid(const data::ConnectionScope& connection);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    QWidget* buildStatusPage();
    QWidget* buildCityPage();
    void load();

    void showCitiesOfSelectedCountry();
    void addCity();
    void showCityTitle(bool cityAdded);

    void openStatusDialogToAdd();
    void openStatusDialogToEdit(int row);
    void runStatusDialog(frmstatusaddremove* dialog);

    bool m_settled = false;
    QTabWidget* m_tabs = nullptr;
    ui::Grid* m_statusGrid = nullptr;
    QPushButton* m_addStatus = nullptr;
    QListWidget* m_countries = nullptr;
    QListWidget* m_cities = nullptr;
    QLineEdit* m_cityName = nullptr;
    QPushButton* m_addCity = nullptr;
    QLabel* m_cityTitle = nullptr;
    QPointer<frmstatusaddremove> m_statusDialog;
    PurgePeriodPage* m_purgePeriod = nullptr;
};

} // namespace admin
