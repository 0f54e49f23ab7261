#include "VersionInformationWindowController.h"

#include <QApplication>
#include <QFile>
#include <QIcon>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include <filesystem>

#include "Common/UIUtility.h"
#include "DialogWindow.h"
#include "Platform/Platform.h"

#ifndef PELORIA_ABOUT_PRODUCT
// Only the product macro is tested, so a build that defines it has to define the other two as
// well. With these fallbacks the version line reads "Version 0.0.0".
#define PELORIA_ABOUT_PRODUCT "Peloria"
#define PELORIA_ABOUT_SHORT_VERSION "0.0"
#define PELORIA_ABOUT_BUNDLE_VERSION "0"
#endif

namespace {
constexpr const char* kJpegNotice =
    "this software is based in part on the work of the Independent JPEG Group";
constexpr const char* kLineEnd = "\r\n";

void SetTextColor(QLabel* field, const QColor& color) {
    // The palette is copied, changed in one role and set back, so the label's other colours stay
    // as they were.
    QPalette palette = field->palette();
    palette.setColor(QPalette::WindowText, color);
    field->setPalette(palette);
}
} // namespace

ApplicationBundleInfo ApplicationBundleInfo::current() {
    return {QStringLiteral(PELORIA_ABOUT_PRODUCT), QStringLiteral(PELORIA_ABOUT_SHORT_VERSION),
            QStringLiteral(PELORIA_ABOUT_BUNDLE_VERSION),
            QStringLiteral("Copyright \u00A9 The Peloria developers. All rights reserved.")};
}

VersionInformationWindowController::VersionInformationWindowController(ApplicationBundleInfo info)
    : m_info(std::move(info)) {}

QString VersionInformationWindowController::makeVersionText(const QString& shortVersion,
                                                            const QString& bundleVersion) {
    // Both markers are filled in a single pass, so a "%2" inside the first value would not be
    // replaced by the second.
    return QStringLiteral("Version %1.%2").arg(shortVersion, bundleVersion);
}

QString VersionInformationWindowController::makeLicenseText(const QString& notices) {
    QString text = QString::fromLatin1(kJpegNotice) + kLineEnd;
    // The notice's own line is already ended above, so each of these breaks makes one empty line.
    for (int i = 0; i < 5; ++i)
        text += kLineEnd;
    // Reducing CR LF to LF first lets files with either ending, or a mix, split alike.
    // "a\r\n\nb\n" splits into "a", "", "b" and "": the inner empty line is kept and the last one
    // dropped. Empty notices split into one empty line, which is also dropped, leaving just the
    // JPEG notice and its empty lines.
    QString body = notices;
    body.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    const QStringList lines = body.split(QLatin1Char('\n'));
    for (qsizetype i = 0; i < lines.size(); ++i) {
        // The file's own final line break ends the last line; nothing follows it.
        if (i == lines.size() - 1 && lines[i].isEmpty())
            break;
        text += lines[i] + kLineEnd;
    }
    return text;
}

QString VersionInformationWindowController::installedNotices() {
    const std::filesystem::path path = std::filesystem::path(Platform::ResourcesFolder()) / "licenses.txt";
    QFile file(QString::fromStdString(path.string()));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    // The notices are a few hundred kilobytes; a file far beyond that is not ours.
    constexpr qint64 kLimit = 16 * 1024 * 1024;
    // Reading stops at the limit, so a longer file is cut there and not refused.
    return QString::fromUtf8(file.read(kLimit));
}

void VersionInformationWindowController::setParentWindow(QWidget* parent) {
    // Passing the present flags keeps this a window of its own; setParent without them would turn
    // it into a child drawn inside the parent. Qt hides a widget when its parent changes, so call
    // this before the window is shown.
    window()->setParent(parent, window()->windowFlags());
}

std::unique_ptr<DialogWindow> VersionInformationWindowController::loadWindow() {
    auto window = std::make_unique<DialogWindow>();
    window->setObjectName("VersionInformationWindowController");
    window->resize(620, 460);
    m_view = window.get();
    auto* layout = new QVBoxLayout(window.get());
    layout->setContentsMargins(20, 16, 20, 16);
    m_imgAppIcon = new QLabel(window.get());
    // The application's own icon, as the shell set it.
    const QIcon icon = QApplication::windowIcon();
    // Without an icon the label stays empty but keeps its place in the header.
    if (!icon.isNull())
        m_imgAppIcon->setPixmap(icon.pixmap(64, 64));
    m_productText = DialogWindow::makeTextField(window.get(), false);
    QFont large = m_productText->font();
    large.setPointSizeF(large.pointSizeF() * 1.6);
    large.setBold(true);
    m_productText->setFont(large);
    m_versionText = DialogWindow::makeTextField(window.get(), false);
    m_copyrightText = DialogWindow::makeTextField(window.get(), false);
    m_licenseText = new QPlainTextEdit(window.get());
    m_licenseText->setReadOnly(true);
    m_btnOK = DialogWindow::makeButton(window.get(), DialogResultOK);
    m_btnOK->setText(QStringLiteral("OK"));
    auto* header = new QHBoxLayout;
    header->addWidget(m_imgAppIcon);
    auto* names = new QVBoxLayout;
    names->addWidget(m_productText);
    names->addWidget(m_versionText);
    names->addWidget(m_copyrightText);
    header->addLayout(names, 1);
    layout->addLayout(header);
    // The stretch factor gives the licence text the spare height when the window grows, while the
    // header and button keep theirs.
    layout->addWidget(m_licenseText, 1);
    layout->addWidget(m_btnOK, 0, Qt::AlignRight);
    QObject::connect(m_btnOK, &QPushButton::clicked, [this] { close(); });
    // Return is OK at its press and Escape closes at its release, as in every dialog.
    window->onKeyDown = [this](int key) {
        if (key != Qt::Key_Return && key != Qt::Key_Enter)
            return false;
        performClick(m_btnOK);
        return true;
    };
    window->onKeyUp = [this](int key) {
        if (key != Qt::Key_Escape)
            return false;
        close();
        return true;
    };
    window->watchKeyReleases(m_licenseText);
    return window;
}

void VersionInformationWindowController::setViewColor() {
    // The labels are cleared so that the black of the view shows behind their text.
    UIUtility::setBlackBackgroundColor(m_view);
    for (QLabel* field : {m_productText, m_versionText, m_copyrightText})
        UIUtility::setClearBackgroundColor(field);
}

void VersionInformationWindowController::setTextColor() {
    SetTextColor(m_productText, QColor::fromRgbF(1.0F, 1.0F, 1.0F, 1.0F));
    SetTextColor(m_versionText, UIUtility::grayColor(110));
    SetTextColor(m_copyrightText, UIUtility::grayColor(110));
}

void VersionInformationWindowController::windowDidLoad() {
    setViewColor();
    setTextColor();
    m_productText->setText(m_info.name);
    m_versionText->setText(makeVersionText(m_info.shortVersion, m_info.bundleVersion));
    m_copyrightText->setText(m_info.copyright);
    // Long lines neither wrap nor stop the text scrolling sideways.
    m_licenseText->setLineWrapMode(QPlainTextEdit::NoWrap);
    m_licenseText->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    m_licenseText->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    // The text view shows line breaks, not the CR of each CR LF pair.
    QString shown = makeLicenseText(installedNotices());
    m_licenseText->setPlainText(shown.replace(QStringLiteral("\r\n"), QStringLiteral("\n")));
}
