#pragma once
#include "articlecounts.h"
#include "widgets/formwindow.h"
#include <QFutureWatcher>
#include <functional>
#include <optional>

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QChart;
class QChartView;

// The Statistics window: a bar chart of the articles per year, per volume, per
// category or per year of one author, over the whole index or the query window's
// current matches. A click on a bar asks for its articles in the query window
// (openArticles); the chart saves as a picture and its numbers as CSV.
// The counts are made on a worker thread: the window never waits for them.
class Tqm_statistics : public qm::FormWindow {
    Q_OBJECT
public:
    explicit Tqm_statistics(QWidget* parent = nullptr);
    ~Tqm_statistics() override;

    QLabel* L_chart;
    QComboBox* CB_chart;
    QLabel* L_author;
    QComboBox* CB_author;
    QLabel* L_source;
    QComboBox* CB_source;
    QChartView* CV_chart;
    QLineEdit* E_messages;
    QPushButton* Btn_SaveChart;
    QPushButton* Btn_SaveNumbers;
    QPushButton* Btn_Close;

    // The query window's current matches, given by the window that owns them; none
    // while it shows no matches.
    using MatchesProvider = std::function<std::optional<qm::ArticleSource>()>;
    void setMatchesProvider(MatchesProvider provider) { m_matches = std::move(provider); }
    // The query window's matches changed: a chart of them is counted again.
    void matchesChanged();

    // The chart's numbers as last counted (empty bars before the first count).
    const qm::ArticleCounts& counts() const { return m_counts; }
    // Whether a count is under way.
    bool counting() const { return m_watcher.isRunning(); }

    void Btn_SaveChartClick();
    void Btn_SaveNumbersClick();
    void Btn_CloseClick() { hideWindow(); }
    // The bar's articles: in the query window, with the criteria that select them.
    void barClicked(int index);
    // Counts again what the choices ask for, on the worker thread; chartDrawn
    // follows. A count asked for while one runs follows it.
    void recount();
    void LoadDefaultValues() override;
    // A word on the message line under the chart.
    void showMessage(const QString& text);

signals:
    // Asks for the articles of a bar in the query window: these criteria, added
    // to the query of the current matches when withinMatches.
    void openArticles(const std::vector<qm::BarCriterion>& criteria, bool withinMatches);
    // A count ended and the chart shows it (or the failure was told).
    void chartDrawn();

protected:
    void FormShow() override;

private:
    struct Outcome {
        qm::ArticleCounts counts;
        QString error;
    };
    qm::ChartKind chosenKind() const;
    bool withinMatches() const;
    void countDone();
    void drawChart();
    void fillAuthors();
    void applyChartFonts(QChart* chart) const;

    MatchesProvider m_matches;
    qm::ArticleCounts m_counts;
    QFutureWatcher<Outcome> m_watcher;
    bool m_recountPending = false;
    bool m_authorsRead = false;
};

extern Tqm_statistics* qm_statistics;
