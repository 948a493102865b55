// A window of 200 items (edits, combo boxes of 50 options, labels) with one script of 20
// event functions, offscreen: built without a cache, built from its form cache, and a
// buffered one reused. The registry reads the definitions from a temporary program folder.
// Beside them, as the floor any build of that window stands on, the same Qt controls made
// directly, without a definition, items or a script.
#include "bench/ZulBenchWidgets.h"
#include "framework/ZulApp.h"
#include "framework/ZulFiles.h"
#include "framework/forms/ZulForms.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QStandardItem>
#include <QStandardItemModel>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <memory>

namespace {

QByteArray windowDefinition(const char *lName, const char *lAttributes)
{
    QByteArray script = "<script><![CDATA[\nvar Count: integer;\n";
    for (int i = 0; i < 20; ++i)
        script += "function fOnChange_e" + QByteArray::number(i) + "(Sender, Item): string; begin Count := Count + 1; end;\n";
    script += "]]></script>";
    QByteArray options = "$$";
    for (int i = 0; i < 50; ++i)
        options += (i ? "|" : "") + QByteArray::number(i) + ":Pozycja " + QByteArray::number(i);
    QByteArray items;
    for (int i = 0; i < 200; ++i) {
        const QByteArray n = QByteArray::number(i);
        switch (i % 3) {
        case 0:
            items += "<edit name=\"e" + n + "\" caption=\"Pole " + n + "\"" + (i % 2 ? " top=\"-1\"" : "") + "/>";
            break;
        case 1:
            items += "<combobox name=\"c" + n + "\" default=\"" + options + "\" top=\"-1\"/>";
            break;
        default:
            items += "<label name=\"l" + n + "\" text=\"Etykieta " + n + "\"/>";
            break;
        }
    }
    return "<form name=\"" + QByteArray(lName) + "\" " + lAttributes + ">" + script + items + "</form>";
}

// A started application base object whose registry holds the three windows.
class Program
{
public:
    Program()
    {
        QDir().mkpath(fDir.filePath(QStringLiteral("bin/modules/b/compiled32")));
        write("bin/program.xml", "<root><program><title>Bench</title><version>1.0</version></program></root>");
        write("bin/modules/b/b.xml", "<module name=\"b\"><forms>" + windowDefinition("plain", "") +
                                         windowDefinition("cached", "cache=\"1\"") +
                                         windowDefinition("reused", "buffering=\"1\"") + "</forms></module>");
        qputenv("XDG_DATA_HOME", QFile::encodeName(fDir.filePath(QStringLiteral("xdg"))));
        app = std::make_unique<TZulApp>(TZulAppClass(), fDir.filePath(QStringLiteral("bin/zulprinter")), QStringList());
    }

    // Builds the window lName without showing it; a window not built ends the bench, which
    // would otherwise time nothing.
    QWidget *build(const char *lName)
    {
        TZulFormInfo *info = app->Preloader()->Forms().find(QString::fromLatin1(lName));
        QWidget *window =
            app->CreateOrReuseForm(nullptr, info, false, nullptr, nullptr, nullptr, 0, nullptr, false, QString());
        if (!window)
            qFatal("The window %s was not built", lName);
        return window;
    }

    std::unique_ptr<TZulApp> app;

private:
    void write(const char *lName, const QByteArray &lText)
    {
        QFile out(fDir.filePath(QString::fromLatin1(lName)));
        out.open(QIODevice::WriteOnly);
        out.write(lText);
    }
    QTemporaryDir fDir;
};

Program *gProgram = nullptr;

void BM_WindowBuiltUncached(benchmark::State &state)
{
    for (auto _ : state)
        delete gProgram->build("b.plain");
}
BENCHMARK(BM_WindowBuiltUncached)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_WindowBuiltFromItsCache(benchmark::State &state)
{
    delete gProgram->build("b.cached"); // writes the cache
    for (auto _ : state)
        delete gProgram->build("b.cached");
}
BENCHMARK(BM_WindowBuiltFromItsCache)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_BufferedWindowReused(benchmark::State &state)
{
    QWidget *window = gProgram->build("b.reused");
    for (auto _ : state) {
        if (gProgram->build("b.reused") != window)
            state.SkipWithError("the buffered window was not reused");
    }
    delete window;
}
BENCHMARK(BM_BufferedWindowReused)->Unit(benchmark::kMillisecond)->UseRealTime();

// The controls of windowDefinition's window as Qt makes them: one panel in the window; a
// captioned panel for each edit and combo box, the combo box's 50 lines copied from kept rows
// as a list from the cache is filled; a word-wrapped label for each label.
class TControlsByHand
{
public:
    TControlsByHand()
    {
        for (int i = 0; i < 50; ++i) {
            auto *row = new QStandardItem(QStringLiteral("Pozycja %1").arg(i));
            row->setData(QString::number(i), Qt::UserRole);
            fRows << row;
        }
    }
    ~TControlsByHand() { qDeleteAll(fRows); }
    TControlsByHand(const TControlsByHand &) = delete;
    TControlsByHand &operator=(const TControlsByHand &) = delete;

    QWidget *makeWindow() const
    {
        auto *window = new QWidget(nullptr, Qt::Window);
        auto *panel = new QFrame(window);
        panel->setGeometry(0, 0, 800, 600);
        for (int i = 0; i < 200; ++i) {
            const QRect place(0, i * 20, 300, 21);
            switch (i % 3) {
            case 0:
                new QLineEdit(captioned(panel, place, QStringLiteral("Pole %1").arg(i)));
                break;
            case 1:
                fill(new QComboBox(captioned(panel, place, QString())));
                break;
            default:
                label(panel, QStringLiteral("Etykieta %1").arg(i))->setGeometry(place);
                break;
            }
        }
        // As the form creator does: polish requests dropped, not left for each freed control to
        // search the event queue for.
        QCoreApplication::removePostedEvents(nullptr, QEvent::PolishRequest);
        return window;
    }

private:
    static QLabel *label(QWidget *lParent, const QString &lText)
    {
        auto *label = new QLabel(lParent);
        label->setWordWrap(true);
        label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
        label->setText(lText);
        return label;
    }

    // A panel at lPlace with its caption on the left; the answer is the panel.
    static QWidget *captioned(QWidget *lParent, const QRect &lPlace, const QString &lCaption)
    {
        auto *panel = new QFrame(lParent);
        panel->setGeometry(lPlace);
        label(panel, lCaption)->setGeometry(0, 0, 100, lPlace.height());
        return panel;
    }

    void fill(QComboBox *lCombo) const
    {
        QList<QStandardItem *> copies;
        copies.reserve(fRows.size());
        for (const QStandardItem *row : fRows)
            copies << row->clone();
        static_cast<QStandardItemModel *>(lCombo->model())->invisibleRootItem()->insertRows(0, copies);
        lCombo->setCurrentIndex(0);
    }

    QList<QStandardItem *> fRows; // owned
};

void BM_SameControlsMadeDirectly(benchmark::State &state)
{
    const TControlsByHand controls;
    for (auto _ : state)
        delete controls.makeWindow();
}
BENCHMARK(BM_SameControlsMadeDirectly)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

int main(int argc, char **argv)
{
    return ZulBenchWidgetsMain(argc, argv, [] {
        Program program;
        gProgram = &program;
        benchmark::RunSpecifiedBenchmarks();
        gProgram = nullptr;
    });
}
