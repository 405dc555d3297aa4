#pragma once
// The drop-down list of the undo and redo buttons: the names of the steps,
// most recent first; moving over the list selects from the top down to the
// item under the mouse, the label below counts the selected steps, and a
// click chooses them.

#include <QMenu>

class QLabel;
class QListWidget;

class THistoryDropDown : public QMenu {
    Q_OBJECT
public:
    // `labelFormat` is "Rückgängig {0} Aktion|+en|Abbrechen" or the redo form.
    THistoryDropDown(const QString& labelFormat, QWidget* parent = nullptr);

    void SetNames(const QStringList& names);
    QListWidget* List() const { return FList; }
    QLabel* Label() const { return FLabel; }
    // Selects items 0..index (-1: none) and updates the label.
    void SelectUpTo(int index);
    int SelectedCount() const { return FCount; }

signals:
    // The user chose the first `count` steps.
    void Chosen(int count);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QString FFormat;
    QListWidget* FList;
    QLabel* FLabel;
    int FCount = 0;
};
