/*
 * Runs the statistics window: choices in the boxes start a count on a worker thread, and its
 * result becomes a bar chart that can be clicked or saved. The changes all arrive at recount(),
 * which reads the widgets and hands copies to the worker; countDone() then takes the result back
 * on the window's thread into m_counts. drawChart(), barClicked() and the saving of numbers read
 * m_counts, so it has to be set before the chart is drawn, or the bars and the data behind them
 * would differ.
 */
#include "tqm_statistics.h"
#include "core/errors.h"
#include "db/countwords.h"
#include "db/dbpath.h"
#include "db/roworder.h"
#include "db/sqlite.h"
#include "widgets/dialogs.h"
#include "widgets/errorreport.h"
#include "widgets/formbuilder.h"
#include "widgets/guardedconnect.h"
#include "widgets/placement.h"
#include <QBarCategoryAxis>
#include <QBarSeries>
#include <QBarSet>
#include <QChart>
#include <QChartView>
#include <QComboBox>
#include <QCompleter>
#include <QDir>
#include <QFileInfo>
#include <QHorizontalBarSeries>
#include <QImageWriter>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QSaveFile>
#include <QSvgGenerator>
#include <QValueAxis>
#include <QtConcurrent/QtConcurrentRun>
#include <algorithm>

Tqm_statistics* qm_statistics = nullptr;

namespace {

const QString kHint = QStringLiteral("Click a bar to see its articles in the query window.");

QString articles(qint64 n)
{
    return qm::countOf(n, QStringLiteral("article"), QStringLiteral("articles"));
}

} // namespace

Tqm_statistics::Tqm_statistics(QWidget* parent)
    : qm::FormWindow(QStringLiteral("qm_statistics"), QStringLiteral("Statistics"), parent)
{
    using K = qm::ControlKind;
    const qm::ControlBinding none;
    // The order of the entries in the chart and source lists matters: chosenKind() and
    // withinMatches() read the boxes by index, so an entry added or moved here needs the same
    // change there.
    const qm::BuiltControls built = qm::buildControls(
        client(),
        {
            {"L_chart", K::Label, qm::at(12, 17), "C&hart:"},
            {"CB_chart", K::ComboBox, {90, 12, 290, 28},
             "Articles per year\nArticles per volume\nArticles per category\nArticles per year of one author"},
            {"L_author", K::Label, qm::at(400, 17), "A&uthor:"},
            {"CB_author", K::ComboBox, {470, 12, 410, 28}},
            {"L_source", K::Label, qm::at(12, 49), "C&ount:"},
            {"CB_source", K::ComboBox, {90, 44, 380, 28},
             "the whole index\nthe current matches of the query window"},
            {"E_messages", K::Edit, {10, 528, 870, 28}, {}, {}, none, qm::ReadOnly | qm::Centred},
            {"Btn_SaveChart", K::Button, {10, 563, 140, 33}, "Save &chart…",
             "Save the chart as a PNG picture or an SVG drawing"},
            {"Btn_SaveNumbers", K::Button, {160, 563, 140, 33}, "Save &numbers…",
             "Save the chart's numbers as a CSV file"},
            {"Btn_Close", K::Button, {393, 563, 104, 33}, "&Close", "Hide this form"},
        });
    built.fill(L_chart, "L_chart");
    built.fill(CB_chart, "CB_chart");
    built.fill(L_author, "L_author");
    built.fill(CB_author, "CB_author");
    built.fill(L_source, "L_source");
    built.fill(CB_source, "CB_source");
    built.fill(E_messages, "E_messages");
    built.fill(Btn_SaveChart, "Btn_SaveChart");
    built.fill(Btn_SaveNumbers, "Btn_SaveNumbers");
    built.fill(Btn_Close, "Btn_Close");
    L_chart->setBuddy(CB_chart);
    L_author->setBuddy(CB_author);
    L_source->setBuddy(CB_source);
    // A combo box has a completer only once it is editable, so this comes first. Typed text is
    // matched anywhere in a name, ignoring case, and is not added to the list.
    CB_author->setEditable(true);
    CB_author->setInsertPolicy(QComboBox::NoInsert);
    CB_author->completer()->setCompletionMode(QCompleter::PopupCompletion);
    CB_author->completer()->setFilterMode(Qt::MatchContains);
    CB_author->completer()->setCaseSensitivity(Qt::CaseInsensitive);

    // The chart is no control of the shared builder: it is placed at its designed
    // rectangle the same way, so it grows with the font like the rest.
    CV_chart = new QChartView(new QChart(), client());
    CV_chart->setObjectName(QStringLiteral("CV_chart"));
    CV_chart->setRenderHint(QPainter::Antialiasing);
    qm::placeDesigned(CV_chart, QRect(10, 80, 870, 440));

    // activated is sent when the user picks an entry, not when code changes the box, so refilling
    // the authors does not start a count.
    qm::connectGuarded(CB_chart, &QComboBox::activated, this, [this] { recount(); });
    qm::connectGuarded(CB_source, &QComboBox::activated, this, [this] { recount(); });
    qm::connectGuarded(CB_author, &QComboBox::activated, this, [this] { recount(); });
    qm::connectGuarded(Btn_SaveChart, &QPushButton::clicked, this, &Tqm_statistics::Btn_SaveChartClick);
    qm::connectGuarded(Btn_SaveNumbers, &QPushButton::clicked, this, &Tqm_statistics::Btn_SaveNumbersClick);
    qm::connectGuarded(Btn_Close, &QPushButton::clicked, this, &Tqm_statistics::Btn_CloseClick);
    qm::connectGuarded(&m_watcher, &QFutureWatcher<Outcome>::finished, this, &Tqm_statistics::countDone);
    setWindowSize(890, 605);
}

Tqm_statistics::~Tqm_statistics()
{
    // The worker holds only copies of what it counts; wait for it so that it
    // never outlives the program's data folder.
    m_watcher.waitForFinished();
}

void Tqm_statistics::FormShow()
{
    placeOnMain(20, 890, 605);
    LoadDefaultValues();
    fillAuthors();
    recount();
}

void Tqm_statistics::LoadDefaultValues()
{
    qm::FormWindow::LoadDefaultValues();
    applyChartFonts(CV_chart->chart());
}

// Chart items do not follow the widget's font, so it is handed to them one by one. The axes are
// reached through the chart, so they have to be added before this is called.
void Tqm_statistics::applyChartFonts(QChart* chart) const
{
    QFont title = font();
    title.setBold(true);
    chart->setTitleFont(title);
    chart->legend()->setFont(font());
    for (QAbstractAxis* axis : chart->axes()) {
        axis->setLabelsFont(font());
        axis->setTitleFont(font());
    }
}

// Fills the author list once. m_authorsRead is set at the very end: a read that throws leaves it
// false, and the next call tries again.
void Tqm_statistics::fillAuthors()
{
    if (m_authorsRead)
        return;
    qm::Connection db(qm::databasePath(), QStringLiteral("statistics"), qm::Connection::Access::ReadOnly);
    qm::Statement st(db.handle(), QStringLiteral("select distinct author_name from authors where author_name <> ''"),
                     QStringLiteral("statistics"));
    QStringList names;
    int rc = st.step();
    for (; rc == SQLITE_ROW; rc = st.step())
        names << QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st.get(), 0)));
    if (rc != SQLITE_DONE)
        st.fail(rc);
    const QCollator collator = qm::sortCollator();
    std::sort(names.begin(), names.end(), [&](const QString& a, const QString& b) { return collator.compare(a, b) < 0; });
    // clear() would wipe what the user has typed, so it is kept and put back.
    const QString typed = CB_author->currentText();
    CB_author->clear();
    CB_author->addItems(names);
    if (!typed.isEmpty())
        CB_author->setEditText(typed);
    m_authorsRead = true;
}

qm::ChartKind Tqm_statistics::chosenKind() const
{
    // The numbers are positions in CB_chart's list; no selection (-1) counts as the first entry.
    switch (CB_chart->currentIndex()) {
    case 1: return qm::ChartKind::PerVolume;
    case 2: return qm::ChartKind::PerCategory;
    case 3: return qm::ChartKind::AuthorPerYear;
    default: return qm::ChartKind::PerYear;
    }
}

bool Tqm_statistics::withinMatches() const
{
    return CB_source->currentIndex() == 1;
}

void Tqm_statistics::showMessage(const QString& text)
{
    E_messages->setText(text);
    E_messages->setCursorPosition(0);
}

// Counts over the whole index do not depend on the matches, so a change there is passed over. A
// hidden window is left alone too, as FormShow() ends with a count.
void Tqm_statistics::matchesChanged()
{
    if (isVisible() && withinMatches())
        recount();
}

// Reads the choices and either starts a count, puts it off, or empties the chart with a message
// saying what is lacking. The early returns do not reach the worker, so chartDrawn is not emitted
// for them.
void Tqm_statistics::recount()
{
    const qm::ChartKind kind = chosenKind();
    const bool authorChart = kind == qm::ChartKind::AuthorPerYear;
    if (authorChart)
        fillAuthors();
    L_author->setEnabled(authorChart);
    CB_author->setEnabled(authorChart);
    // One count at a time; the latest choice is counted when the one under way ends.
    if (m_watcher.isRunning()) {
        // A flag is enough: three changes during one count lead to a single recount, which reads
        // the boxes as they stand then.
        m_recountPending = true;
        return;
    }
    m_recountPending = false;
    qm::ArticleSource source;
    if (withinMatches()) {
        const std::optional<qm::ArticleSource> matches = m_matches ? m_matches() : std::nullopt;
        if (!matches) {
            showMessage(QStringLiteral("The query window shows no matches: execute a query there first."));
            // Without this the bars of the previous choice would stay, still clickable, beside the
            // message.
            m_counts = {};
            drawChart();
            return;
        }
        source = *matches;
    }
    const QString author = CB_author->currentText().simplified();
    if (authorChart && author.isEmpty()) {
        showMessage(QStringLiteral("Choose an author."));
        m_counts = {};
        drawChart();
        return;
    }
    showMessage(QStringLiteral("Counting…"));
    // Path, kind, source and author are captured by value, so the worker touches no widget and no
    // member of the window.
    const QString db = qm::databasePath();
    m_watcher.setFuture(QtConcurrent::run([db, kind, source, author] {
        Outcome out;
        // The error travels back as text in the Outcome, so that countDone() can clear the chart
        // and report it on the window's thread.
        try {
            out.counts = qm::countArticles(db, kind, source, author);
        } catch (const std::exception& e) {
            out.error = QString::fromUtf8(e.what());
        }
        return out;
    }));
}

void Tqm_statistics::countDone()
{
    const Outcome out = m_watcher.result();
    // The choices changed while this count ran, so its result, an error included, is dropped
    // unseen. The watcher has finished by now, and recount() can start the next.
    if (m_recountPending) {
        recount();
        return;
    }
    if (!out.error.isEmpty()) {
        m_counts = {};
        drawChart();
        showMessage(QStringLiteral("The articles could not be counted."));
        emit chartDrawn();
        qm::reportError(out.error);
        return;
    }
    m_counts = out.counts;
    drawChart();
    showMessage(m_counts.bars.empty() ? QStringLiteral("No articles to count.")
                              : articles(m_counts.total) + QStringLiteral(". ") + kHint);
    emit chartDrawn();
}

// Builds a new chart from m_counts and swaps it in; with no bars it holds just the title.
void Tqm_statistics::drawChart()
{
    auto* chart = new QChart();
    chart->setTitle(m_counts.title);
    chart->legend()->hide();
    if (!m_counts.bars.empty()) {
        const bool horizontal = m_counts.kind == qm::ChartKind::PerCategory;
        auto* set = new QBarSet(QStringLiteral("Articles"));
        QStringList labels;
        qint64 most = 0;
        // A horizontal chart draws its first bar at the bottom: the largest goes on top.
        for (const qm::ChartBar& b : m_counts.bars) {
            labels << b.label;
            *set << double(b.count);
            most = std::max(most, b.count);
        }
        // Labels and counts have to be turned together, or names and bars would no longer match:
        // 50, 30, 10 becomes 10, 30, 50.
        if (horizontal) {
            std::reverse(labels.begin(), labels.end());
            QBarSet* reversed = new QBarSet(QStringLiteral("Articles"));
            for (auto it = m_counts.bars.crbegin(); it != m_counts.bars.crend(); ++it)
                *reversed << double(it->count);
            delete set;
            set = reversed;
        }
        QAbstractBarSeries* series = horizontal ? static_cast<QAbstractBarSeries*>(new QHorizontalBarSeries())
                                                : static_cast<QAbstractBarSeries*>(new QBarSeries());
        // From here ownership passes on: the series takes the set, and the chart takes the series
        // and the axes.
        series->append(set);
        series->setBarWidth(0.8);
        chart->addSeries(series);
        auto* categories = new QBarCategoryAxis();
        categories->append(labels);
        categories->setTitleText(m_counts.axis);
        auto* values = new QValueAxis();
        // The top is at least 1, since a largest count of 0 would give an axis with no length.
        values->setRange(0, double(std::max<qint64>(most, 1)));
        values->applyNiceNumbers(); // round ticks above the tallest bar
        values->setLabelFormat(QStringLiteral("%d"));
        values->setTitleText(QStringLiteral("Articles"));
        if (!horizontal && labels.size() > 12)
            categories->setLabelsAngle(-90);
        chart->addAxis(categories, horizontal ? Qt::AlignLeft : Qt::AlignBottom);
        chart->addAxis(values, horizontal ? Qt::AlignBottom : Qt::AlignLeft);
        // Attaching works once both the series and the axes belong to the chart, so it comes after
        // the addSeries and addAxis calls.
        series->attachAxis(categories);
        series->attachAxis(values);
        const int bars = int(m_counts.bars.size());
        qm::connectGuarded(set, &QBarSet::clicked, this, [this, horizontal, bars](int index) {
            // Turns the index back for the reversed chart: of three bars, the top one is index 2
            // in the set and 0 in m_counts.
            barClicked(horizontal ? bars - 1 - index : index);
        });
    }
    applyChartFonts(chart);
    // setChart() gives the old chart back to the caller, so it has to be deleted here, and after
    // the view has let go of it.
    QChart* old = CV_chart->chart();
    CV_chart->setChart(chart);
    delete old;
}

void Tqm_statistics::barClicked(int index)
{
    if (index < 0 || index >= int(m_counts.bars.size()))
        return;
    const qm::ChartBar& bar = m_counts.bars[std::size_t(index)];
    // The "other" bar and those without a value have no criteria, so their count is shown and no
    // query is opened.
    if (bar.criteria.empty()) {
        showMessage(QStringLiteral("“%1”: %2; no query can select these articles.").arg(bar.label, articles(bar.count)));
        return;
    }
    showMessage(QStringLiteral("“%1”: %2, in the query window.").arg(bar.label, articles(bar.count)));
    emit openArticles(bar.criteria, withinMatches());
}

void Tqm_statistics::Btn_SaveChartClick()
{
    const qm::SaveFileAnswer answer = qm::dialogs().saveFile(
        this, QStringLiteral("Save chart"), QStringLiteral("PNG picture (*.png);;SVG drawing (*.svg)"));
    if (answer.name.isEmpty())
        return;
    QString name = answer.name;
    const QString suffix = QFileInfo(name).suffix().toLower();
    // A known suffix wins over the chosen filter. plot.svg is an SVG even under the PNG filter;
    // plot.v2 has no known suffix, so the filter decides and .svg or .png is added.
    const bool svg = suffix == u"svg" || (suffix != u"png" && answer.filter.contains(QStringLiteral("*.svg")));
    if (suffix != u"svg" && suffix != u"png")
        name += svg ? QStringLiteral(".svg") : QStringLiteral(".png");
    QSaveFile file(name);
    if (!file.open(QIODevice::WriteOnly))
        throw qm::FileError(name, file.errorString());
    if (svg) {
        QSvgGenerator generator;
        generator.setOutputDevice(&file);
        generator.setSize(CV_chart->size());
        generator.setViewBox(QRect(QPoint(0, 0), CV_chart->size()));
        generator.setTitle(m_counts.title);
        QPainter painter;
        if (!painter.begin(&generator))
            throw qm::FileError(name, QStringLiteral("the drawing could not be started"));
        CV_chart->render(&painter);
        // The drawing is completed when the painter ends, so this comes before commit().
        painter.end();
    } else {
        QImageWriter writer(&file, "png");
        // grab() takes the view as it stands in the window, so the picture has its current size.
        if (!writer.write(CV_chart->grab().toImage()))
            throw qm::FileError(name, writer.errorString());
    }
    if (!file.commit())
        throw qm::FileError(name, file.errorString());
    showMessage(QStringLiteral("Chart saved to %1").arg(QDir::toNativeSeparators(QFileInfo(name).absoluteFilePath())));
}

void Tqm_statistics::Btn_SaveNumbersClick()
{
    const qm::SaveFileAnswer answer = qm::dialogs().saveFile(this, QStringLiteral("Save the chart's numbers"),
                                                             QStringLiteral("CSV, comma-separated (*.csv)"));
    if (answer.name.isEmpty())
        return;
    QString name = answer.name;
    // Here a suffix of any kind is kept: counts.txt stays, while counts becomes counts.csv.
    if (QFileInfo(name).suffix().isEmpty())
        name += QStringLiteral(".csv");
    qm::saveCountsCsv(m_counts, name);
    showMessage(QStringLiteral("Numbers saved to %1").arg(QDir::toNativeSeparators(QFileInfo(name).absoluteFilePath())));
}
