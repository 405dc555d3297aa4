/*
 * Builds the two toolbar popups and the behaviour they share: a frameless, stay-on-top tool window
 * that places itself under an anchor rectangle, hides shortly after losing activation, closes on
 * Escape and hands Enter to its OnAccept callback. The search options popup reads its checks and
 * its radio choice from the settings store when it is built. It writes them back, together with
 * its history, on every hide and at destruction. Each popup lives in one file-level pointer,
 * created on first use by its accessor and deleted when the application quits, or earlier for the
 * options through DestroySearchOptionsDialog.
 */
#include "catalog/ToolbarPopups.h"

#include "shell/FileHistory.h"
#include "shell/Settings.h"
#include "store/SearchEngine.h"

#include <QApplication>
#include <QCheckBox>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QRadioButton>
#include <QScreen>
#include <QTimer>
#include <QVBoxLayout>

namespace {

// Section and Prefix name the settings group and key prefix for both the three option values and
// the history list, so all of them are stored under the same keys.
const QString Section = QStringLiteral("Search");
const QString Prefix = QStringLiteral("ft");

// The live instances: null until the first accessor call, and null again after deletion.
TSearchOptionsDialog* LiveOptions = nullptr;
TGotoRefNoPopup* LiveRefNo = nullptr;

// Deletes the popup when the application ends.
template <typename T> T& Created(T*& live, T* made)
{
    // The popup is the connection's context object, so Qt drops the connection when the popup is
    // deleted early through DestroySearchOptionsDialog; a later instance registers its own. The
    // lambda captures the reference to the global pointer, not its value.
    live = made;
    QObject::connect(qApp, &QCoreApplication::aboutToQuit, made, [&live] {
        delete live;
        live = nullptr;
    });
    return *made;
}

} // namespace

// ---------------------------------------------------------------- the base

TDefaultToolbarPopup::TDefaultToolbarPopup(const QString& caption)
    : QWidget(nullptr, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint |
                           Qt::NoDropShadowWindowHint)
{
    setWindowTitle(caption);
    setBackgroundRole(QPalette::Base);
    setAutoFillBackground(true);
    // Deactivation starts this 50 ms single-shot timer instead of hiding at once. Reactivation
    // within that time stops it, so a brief loss of activation leaves the popup shown.
    FHideTimer = new QTimer(this);
    FHideTimer->setSingleShot(true);
    FHideTimer->setInterval(50);
    connect(FHideTimer, &QTimer::timeout, this, &QWidget::hide);
}

TDefaultToolbarPopup::~TDefaultToolbarPopup() = default;

void TDefaultToolbarPopup::ShowAt(const QRect& anchor)
{
    // A visible popup keeps its place, so a popup must be hidden before it can be moved.
    if (isVisible())
        return;
    FHideTimer->stop();
    // adjustSize runs first so that width() and height() below give the laid-out size. The screen
    // under the anchor's centre wins, and the primary screen is the fallback when that centre is
    // on no screen.
    adjustSize();
    QRect area = QGuiApplication::primaryScreen()->availableGeometry();
    if (QScreen* screen = QGuiApplication::screenAt(anchor.center()))
        area = screen->availableGeometry();
    QPoint at(anchor.left(), anchor.bottom() + 1);
    // Example with an available area from y 0 to 1079 and a popup 200 high: an anchor spanning y
    // 1040 to 1059 gives y 1060. Since 1260 exceeds 1079 and 1040 − 200 = 840 is still on the
    // screen, the popup moves up to y 840. If neither position fits, the clamps below pull it back
    // onto the area.
    if (at.y() + height() > area.bottom() && anchor.top() - height() >= area.top())
        at.setY(anchor.top() - height()); // flipped above at the screen bottom
    // The max keeps the clamp range valid when the popup is wider or taller than the area; the
    // popup is then pinned to the left or top edge.
    at.setX(std::clamp(at.x(), area.left(), std::max(area.left(), area.right() - width())));
    at.setY(std::clamp(at.y(), area.top(), std::max(area.top(), area.bottom() - height())));
    move(at);
    show();
    // Activation sends Escape and Enter to keyPressEvent, and it makes a later deactivation start
    // the hide timer.
    raise();
    activateWindow();
}

void TDefaultToolbarPopup::ShowBelow(QWidget* anchor)
{
    // A hidden or absent anchor falls back to a 1×1 rectangle at the centre of the active window,
    // or at the cursor when no window is active.
    if (anchor && anchor->isVisible()) {
        ShowAt(QRect(anchor->mapToGlobal(QPoint(0, 0)), anchor->size()));
        return;
    }
    QWidget* window = QApplication::activeWindow();
    QPoint centre = window ? window->geometry().center() : QCursor::pos();
    ShowAt(QRect(centre, QSize(1, 1)));
}

bool TDefaultToolbarPopup::event(QEvent* event)
{
    // Only a visible popup starts the timer. Every event is still passed on to QWidget.
    if (event->type() == QEvent::WindowDeactivate && isVisible())
        FHideTimer->start();
    else if (event->type() == QEvent::WindowActivate)
        FHideTimer->stop();
    return QWidget::event(event);
}

void TDefaultToolbarPopup::keyPressEvent(QKeyEvent* event)
{
    // The keypad modifier is masked out so that the keypad Enter key counts as plain; any other
    // modifier sends the key on to QWidget.
    bool plain = (event->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier;
    if (plain && event->key() == Qt::Key_Escape) {
        hide();
        event->accept();
        return;
    }
    // Enter is accepted even without a callback, so it never reaches a parent. The popup hides
    // before the callback runs, so the options popup has already saved its settings in hideEvent
    // when the callback reads them.
    if (plain && (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter)) {
        event->accept();
        if (OnAccept) {
            hide();
            OnAccept(this);
        }
        return;
    }
    QWidget::keyPressEvent(event);
}

void TDefaultToolbarPopup::paintEvent(QPaintEvent* event)
{
    QWidget::paintEvent(event);
    // Draws a one-pixel frame in the palette's dark colour. The rectangle is shrunk by one because
    // drawRect also covers the pixel beyond the right and bottom edges.
    QPainter p(this);
    p.setPen(palette().color(QPalette::Dark));
    p.drawRect(rect().adjusted(0, 0, -1, -1));
}

// ---------------------------------------------------------------- search options

TSearchOptionsDialog::TSearchOptionsDialog()
    : TDefaultToolbarPopup(QStringLiteral("Suchoptionen")),
      FHistory(std::make_unique<THistoryList>(AppSettings(), Section, Prefix, HistoryCount))
{
    setObjectName(QStringLiteral("SearchOptionsDialog"));
    auto* layout = new QVBoxLayout(this);

    auto* fields = new QGroupBox(QStringLiteral(" Felder "));
    auto* fieldLayout = new QVBoxLayout(fields);
    const char* fieldNames[4] = {"TitleFieldCheck", "CommentFieldCheck", "QuestionFieldCheck",
                                 "AnswerFieldCheck"};
    const QString fieldCaptions[4] = {QStringLiteral("&Beschreibung"), QStringLiteral("&Kommentar"),
                                      QStringLiteral("Text der &Frage"),
                                      QStringLiteral("Text der &Antwort")};
    // Box i stands for bit i of the Fields value, in the order of fieldNames.
    for (int i = 0; i < 4; ++i) {
        FFieldChecks[i] = new QCheckBox(fieldCaptions[i]);
        FFieldChecks[i]->setObjectName(QString::fromLatin1(fieldNames[i]));
        fieldLayout->addWidget(FFieldChecks[i]);
    }
    layout->addWidget(fields);

    auto* options = new QGroupBox(QStringLiteral(" Optionen "));
    auto* optionLayout = new QVBoxLayout(options);
    FCaseSensitive = new QCheckBox(QStringLiteral("Groß-/Klein&schreibung beachten"));
    FCaseSensitive->setObjectName(QStringLiteral("CaseSensitiveCheck"));
    FWholeWords = new QCheckBox(QStringLiteral("Nur ganze &Wörter"));
    FWholeWords->setObjectName(QStringLiteral("WholeWordsCheck"));
    optionLayout->addWidget(FCaseSensitive);
    optionLayout->addWidget(FWholeWords);
    layout->addWidget(options);

    auto* actions = new QGroupBox(QStringLiteral(" &Aktion "));
    auto* actionLayout = new QVBoxLayout(actions);
    const char* actionNames[5] = {"AddMagnifierRadio", "SetMagnifierRadio", "AddMarkerRadio",
                                  "SetMarkerRadio", "RemoveMarkerRadio"};
    const QString actionCaptions[5] = {
        QStringLiteral("Lupe hinzufügen"), QStringLiteral("Lupe setzen"),
        QStringLiteral("Marker hinzufügen"), QStringLiteral("Marker setzen"),
        QStringLiteral("Marker entfernen")};
    // Radio i is action value i, the value stored under the Action key and returned by Action().
    for (int i = 0; i < 5; ++i) {
        FActionRadios[i] = new QRadioButton(actionCaptions[i]);
        FActionRadios[i]->setObjectName(QString::fromLatin1(actionNames[i]));
        actionLayout->addWidget(FActionRadios[i]);
    }
    layout->addWidget(actions);

    TSettings& settings = AppSettings();
    // Bit i of fieldBits checks box i. The defaults apply only when the settings lack a key.
    int fieldBits = settings.ReadInteger(Section, Prefix + QStringLiteral("Fields"), 13);
    int optionBits = settings.ReadInteger(Section, Prefix + QStringLiteral("Options"), 1);
    int action = settings.ReadInteger(Section, Prefix + QStringLiteral("Action"), 1);
    for (int i = 0; i < 4; ++i)
        FFieldChecks[i]->setChecked(fieldBits & (1 << i));
    // The stored bit means ignore case, so the box shows its inverse.
    FCaseSensitive->setChecked(!(optionBits & soIgnoreCase));
    FWholeWords->setChecked(optionBits & soWholeWords);
    // A stored action outside 0..4 is clamped, e.g. 7 checks radio 4 and −2 checks radio 0, so one
    // radio is checked on creation.
    FActionRadios[std::clamp(action, 0, 4)]->setChecked(true);
}

TSearchOptionsDialog::~TSearchOptionsDialog()
{
    SaveSettings();
}

int TSearchOptionsDialog::Fields() const
{
    int bits = 0;
    for (int i = 0; i < 4; ++i)
        if (FFieldChecks[i]->isChecked())
            bits |= 1 << i;
    return bits;
}

int TSearchOptionsDialog::Options() const
{
    return (FCaseSensitive->isChecked() ? 0 : soIgnoreCase) |
           (FWholeWords->isChecked() ? soWholeWords : 0);
}

int TSearchOptionsDialog::Action() const
{
    for (int i = 0; i < 5; ++i)
        if (FActionRadios[i]->isChecked())
            return i;
    // Reached only when no radio is checked.
    return saSetMagnifier;
}

void TSearchOptionsDialog::SaveSettings() const
{
    TSettings& settings = AppSettings();
    settings.WriteInteger(Section, Prefix + QStringLiteral("Fields"), Fields());
    settings.WriteInteger(Section, Prefix + QStringLiteral("Options"), Options());
    settings.WriteInteger(Section, Prefix + QStringLiteral("Action"), Action());
    FHistory->Save();
}

void TSearchOptionsDialog::hideEvent(QHideEvent* event)
{
    TDefaultToolbarPopup::hideEvent(event);
    // Saving on every hide keeps the store current while the single instance lives on, hidden,
    // between uses.
    SaveSettings();
}

TSearchOptionsDialog& SearchOptionsDialog()
{
    // The first call creates the instance and registers its deletion at quit; later calls return
    // the same object.
    return LiveOptions ? *LiveOptions : Created(LiveOptions, new TSearchOptionsDialog);
}

void DestroySearchOptionsDialog()
{
    // Deleting runs the destructor, which saves the values, and the quit connection goes with the
    // object.
    delete LiveOptions;
    LiveOptions = nullptr;
}

// ---------------------------------------------------------------- reference numbers

TGotoRefNoPopup::TGotoRefNoPopup() : TDefaultToolbarPopup(QStringLiteral("Referenznummer suchen"))
{
    setObjectName(QStringLiteral("GotoRefNoPopup"));
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel(QStringLiteral("Referenznummer suchen:")));
    FRefNoEdit = new QLineEdit;
    FRefNoEdit->setObjectName(QStringLiteral("RefNoEdit"));
    FRefNoEdit->setMinimumWidth(140);
    layout->addWidget(FRefNoEdit);
}

TGotoRefNoPopup& GotoRefNoPopup()
{
    // Same single instance created on first use and deleted at quit as the options popup.
    return LiveRefNo ? *LiveRefNo : Created(LiveRefNo, new TGotoRefNoPopup);
}
