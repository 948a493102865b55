// The scan window: Scan starts the acquisition and stays disabled; Cancel ends it.
#include "devices/scanner/ZulScanWindow.h"

#include "core/ZulTranslate.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

TZulScanWindow::TZulScanWindow(const QString &lScanner, std::function<void()> lOnScan,
                               std::function<void()> lOnCancel)
    : fOnScan(std::move(lOnScan)), fOnCancel(std::move(lOnCancel))
{
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowModality(Qt::ApplicationModal);
    setWindowTitle(ZulTTL(QStringLiteral("Skaner")) + QStringLiteral(" - ") + lScanner);
    fStatus = new QLabel(lScanner, this);
    fScanButton = new QPushButton(ZulTTL(QStringLiteral("Skanuj")), this);
    fScanButton->setObjectName(QStringLiteral("btnScan"));
    fScanButton->setDefault(true);
    auto *cancel = new QPushButton(ZulTTL(QStringLiteral("Anuluj")), this);
    cancel->setObjectName(QStringLiteral("btnCancel"));
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(fScanButton);
    buttons->addWidget(cancel);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(fStatus);
    layout->addLayout(buttons);
    connect(fScanButton, &QPushButton::clicked, this, [this] { scan(); });
    connect(cancel, &QPushButton::clicked, this, [this] { reject(); });
}

void TZulScanWindow::scan()
{
    fScanButton->setEnabled(false);
    fStatus->setText(ZulTTL(QStringLiteral("Skanowanie...")));
    fOnScan();
}

void TZulScanWindow::Finish()
{
    fEnded = true;
    close();
}

void TZulScanWindow::reject()
{
    if (!fEnded) {
        fEnded = true;
        fOnCancel();
    }
    QDialog::reject();
}
