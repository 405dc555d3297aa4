#pragma once
// The per-user settings store: sections holding typed values (text or
// integer), kept in an INI file through QSettings.
//
// How the INI file tells the two kinds apart: a text value is always written
// in double quotes (with \\, \", \n, \r and \t escaped), an integer value as
// a bare decimal number:
//
//     [Files]
//     tav1="/home/anna/Biologie.kat"
//     [Style]
//     Style=0
//
// A bare value that is not a decimal number (edited by hand) reads as text.

#include <QSettings>
#include <QString>
#include <QVariant>

#include <memory>

class TSettings {
public:
    TSettings();
    ~TSettings();
    TSettings(const TSettings&) = delete;
    TSettings& operator=(const TSettings&) = delete;

    void SetCompanyName(const QString& name);
    void SetApplicationName(const QString& name);
    QString CompanyName() const { return FCompany; }
    QString ApplicationName() const { return FApplication; }

    // Missing values, missing sections and values of the other kind that do
    // not convert give the default; reading never fails.
    QString ReadString(const QString& section, const QString& name,
                       const QString& fallback = {}) const;
    void WriteString(const QString& section, const QString& name, const QString& text);
    // Text values are read as decimal, or as hexadecimal after "0x"/"0X".
    int ReadInteger(const QString& section, const QString& name, int fallback) const;
    // A value that exists as text stays text.
    void WriteInteger(const QString& section, const QString& name, int value);
    bool ReadBool(const QString& section, const QString& name, bool fallback) const;
    void WriteBool(const QString& section, const QString& name, bool value);
    void DeleteValue(const QString& section, const QString& name);
    bool ValueExists(const QString& section, const QString& name) const;
    bool IsTextValue(const QString& section, const QString& name) const;

    // "Software/" + company path, and the company path alone.
    QString RegistryKey() const { return QStringLiteral("Software/") + AppKeyPath(); }
    QString AppKeyPath() const;
    // The per-user data folder (created when needed).
    QString DataFolder() const;
    // The INI file behind the store.
    QString FileName() const;
    // Writes pending changes to the file and reads changes made by others.
    void Sync();

    // The format under which the store's files are read and written.
    static QSettings::Format Format();

private:
    QSettings& Store() const;
    static QString Key(const QString& section, const QString& name);

    QString FCompany;
    QString FApplication;
    mutable std::unique_ptr<QSettings> FStore;
};

// The one store of the program, created on first use.
TSettings& AppSettings();
