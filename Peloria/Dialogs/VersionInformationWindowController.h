// The About window: product name, version, copyright line and the licence notices of the
// libraries the application uses, on black.
#pragma once

#include <QString>

#include <string>

#include "DialogController.h"

class QLabel;
class QPlainTextEdit;
class QPushButton;

// The application's name, version numbers and copyright line.
struct ApplicationBundleInfo {
    QString name;
    QString shortVersion;  // major.minor
    QString bundleVersion; // the patch number
    QString copyright;
    // The values this build was made with.
    static ApplicationBundleInfo current();
};

class VersionInformationWindowController : public DialogController {
public:
    explicit VersionInformationWindowController(
        ApplicationBundleInfo info = ApplicationBundleInfo::current());

    // "Version 1.2.3" from "1.2" and "3".
    static QString makeVersionText(const QString& shortVersion, const QString& bundleVersion);
    // The JPEG notice, five empty lines, then the notices, every line ended by CR LF.
    static QString makeLicenseText(const QString& notices);
    // The notices collected at build time beside the other resources; empty when missing.
    static QString installedNotices();

    void setParentWindow(QWidget* parent);
    void runModal() { runModalForWindow(); }

    QWidget* view() const { return m_view; }
    QLabel* productText() const { return m_productText; }
    QLabel* versionText() const { return m_versionText; }
    QLabel* copyrightText() const { return m_copyrightText; }
    QPlainTextEdit* licenseText() const { return m_licenseText; }
    QPushButton* btnOK() const { return m_btnOK; }

protected:
    std::unique_ptr<DialogWindow> loadWindow() override;
    void windowDidLoad() override;

private:
    void setViewColor();
    void setTextColor();

    ApplicationBundleInfo m_info;
    QWidget* m_view = nullptr;
    QLabel* m_imgAppIcon = nullptr;
    QLabel* m_productText = nullptr;
    QLabel* m_versionText = nullptr;
    QLabel* m_copyrightText = nullptr;
    QPlainTextEdit* m_licenseText = nullptr;
    QPushButton* m_btnOK = nullptr;
};
