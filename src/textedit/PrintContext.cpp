/*
 * Keeps page geometry for two paint devices and for a process-wide printer that observers follow.
 * Each setter stores its input and calls Recompute. Recompute reads resolution, paper and
 * printable size from the measuring device, falls back to the primary screen and then to 96 dpi,
 * and derives the page area from the margins; the conversion methods then scale by that
 * resolution. A function-local TPrinterService holds the observer list, the owned default printer,
 * the current printer and the last one announced. CheckPrinterChange compares the last two and
 * calls each still-registered observer. TPrintContext registers itself on construction and
 * unregisters on destruction, so its devices follow a printer swap.
 */
#include "textedit/PrintContext.h"

#include <QFontMetrics>
#include <QGuiApplication>
#include <QPageLayout>
#include <QPaintDevice>
#include <QPrinter>
#include <QScreen>

#include <algorithm>
#include <memory>
#include <vector>

namespace {

// Computes a*b/c rounded half away from zero, with the product held in 64 bits. For example,
// MulDiv(10, 96, 1440) gives (1920 + 1440) / 2880 = 1. It returns -1 when c is zero.
int MulDiv(int a, int b, int c)
{
    if (c == 0)
        return -1;
    int64_t p = int64_t(a) * b;
    bool negative = (p < 0) != (c < 0);
    int64_t q = (std::llabs(p) * 2 + std::abs(c)) / (2 * int64_t(std::abs(c)));
    return int(negative ? -q : q);
}

struct TPrinterService {
    std::vector<IPrinterObserver*> Observers;
    std::unique_ptr<QPrinter> Own;
    QPrinter* Current = nullptr;
    // The printer most recently announced to observers, which CheckPrinterChange compares against.
    QPrinter* Remembered = nullptr;
    // A re-entry counter: while it is nonzero, CheckPrinterChange returns at once.
    int Checking = 0;
};

TPrinterService& Service()
{
    static TPrinterService service;
    return service;
}

} // namespace

TPrintContext::TPrintContext()
{
    Recompute();
    RegisterPrinterNotification(this);
}

TPrintContext::~TPrintContext()
{
    UnregisterPrinterNotification(this);
}

void TPrintContext::SetOutputDevice(QPaintDevice* device)
{
    if (device == FOutput)
        return;
    FOutput = device;
    Recompute();
}

void TPrintContext::SetReferenceDevice(QPaintDevice* device)
{
    if (device == FReference)
        return;
    FReference = device;
    Recompute();
}

void TPrintContext::Reset()
{
    FOutput = FReference = nullptr;
    FMargins = {};
    Recompute();
}

void TPrintContext::SetMargins(const QRect& margins)
{
    FMargins = margins;
    Recompute();
}

void TPrintContext::Recompute()
{
    QPaintDevice* device = MeasuringDevice();
    QSize printable, physical;
    QPoint offset;
    if (device) {
        FResolution = QSize(device->logicalDpiX(), device->logicalDpiY());
        printable = QSize(device->width(), device->height());
        physical = printable;
        // On a printer the paper can exceed the printable page; offset is how far the page's
        // top-left corner lies inside the paper, in device pixels.
        if (auto* printer = dynamic_cast<QPrinter*>(device)) {
            QRectF paper = printer->paperRect(QPrinter::DevicePixel);
            QRectF page = printer->pageRect(QPrinter::DevicePixel);
            physical = paper.size().toSize();
            offset = (page.topLeft() - paper.topLeft()).toPoint();
            printable = page.size().toSize();
            FResolution = QSize(printer->resolution(), printer->resolution());
        }
    } else {
        QScreen* screen = QGuiApplication::primaryScreen();
        // Falls back to 96 dpi when there is no screen or it reports 0.
        int dpi = screen ? int(screen->logicalDotsPerInchX()) : 96;
        FResolution = QSize(dpi > 0 ? dpi : 96, dpi > 0 ? dpi : 96);
        printable = screen ? screen->size() : QSize(640, 480);
        physical = printable;
    }
    // Every conversion divides by the resolution, and MulDiv yields -1 for a zero divisor, so zero
    // or negative values are replaced.
    if (FResolution.width() <= 0 || FResolution.height() <= 0)
        FResolution = QSize(96, 96);
    // Coordinates put the printable area's top-left at (0,0), so the paper starts at minus the
    // offset; united keeps the paper at least as large as the printable area.
    FPrintableRect = QRect(QPoint(0, 0), printable);
    FPaperRect = QRect(QPoint(-offset.x(), -offset.y()), physical).united(FPrintableRect);
    // Right and bottom are inclusive corners, hence the -1. For example, a physical width of 1000
    // with left and right margins of 100 and 50 and no offset gives x from 100 to 849, a width of
    // 750.
    QRect page(QPoint(-offset.x() + FMargins.left(), -offset.y() + FMargins.top()),
               QPoint(-offset.x() + physical.width() - FMargins.right() - 1,
                      -offset.y() + physical.height() - FMargins.bottom() - 1));
    // Margins wider than the paper leave no page area at all.
    FPageArea = page.isValid() ? page.intersected(FPrintableRect) : QRect();
}

int TPrintContext::DeviceXToTwips(int x) const
{
    // There are 1440 twips to the inch, so 96 pixels at 96 dpi give 1440 twips.
    return MulDiv(x, 1440, FResolution.width());
}
int TPrintContext::DeviceYToTwips(int y) const
{
    return MulDiv(y, 1440, FResolution.height());
}
int TPrintContext::TwipsToDeviceX(int t) const
{
    return MulDiv(t, FResolution.width(), 1440);
}
int TPrintContext::TwipsToDeviceY(int t) const
{
    return MulDiv(t, FResolution.height(), 1440);
}
int TPrintContext::MmTenthsToDeviceX(int v) const
{
    // There are 254 tenths of a millimetre to the inch, so 254 tenths at 300 dpi give 300 device
    // units.
    return MulDiv(v, FResolution.width(), 254);
}
int TPrintContext::MmTenthsToDeviceY(int v) const
{
    return MulDiv(v, FResolution.height(), 254);
}

QSize TPrintContext::TextExtent(const QString& text, const QFont* font) const
{
    QPaintDevice* device = MeasuringDevice();
    QFont f = font ? *font : QFont();
    QFontMetrics metrics = device ? QFontMetrics(f, device) : QFontMetrics(f);
    return QSize(metrics.horizontalAdvance(text), metrics.height());
}

int TPrintContext::LineWidthTwips(int left, int top, int right, int bottom)
{
    QRect margins;
    // setCoords stores the four margins in the rectangle's corners, which is how Recompute reads
    // FMargins.
    margins.setCoords(TwipsToDeviceX(left), TwipsToDeviceY(top), TwipsToDeviceX(right),
                      TwipsToDeviceY(bottom));
    SetMargins(margins);
    return DeviceXToTwips(FPageArea.width());
}

void TPrintContext::PrinterChanged(QPrinter* old, QPrinter* now)
{
    bool changed = false;
    // Only a device that was the old printer is swapped. The null test keeps an unset device from
    // being replaced by now when no printer had been announced.
    if (old && FOutput == old) {
        FOutput = now;
        changed = true;
    }
    if (old && FReference == old) {
        FReference = now;
        changed = true;
    }
    if (changed)
        Recompute();
}

QRect TPrintContext::ProportionallyFittedRect(const QRect& rect, int w, int h)
{
    int64_t width = rect.width(), height = rect.height();
    int64_t newWidth = width, newHeight = height;
    // Aspects are compared by cross-multiplication. For example, rect 200x100 with w:h of 1:1
    // keeps the height and shrinks the width to 100, and the left edge moves 50 pixels right to
    // centre it.
    if (int64_t(w) * height < int64_t(h) * width)
        newWidth = h ? height * w / h : 0;
    else
        newHeight = w ? width * h / w : 0;
    int64_t left = (int64_t(rect.left()) + rect.left() + width - newWidth) / 2;
    int64_t top = (int64_t(rect.top()) + rect.top() + height - newHeight) / 2;
    return QRect(int(left), int(top), int(newWidth), int(newHeight));
}

QPrinter* ApplicationPrinter()
{
    TPrinterService& s = Service();
    if (!s.Current) {
        // The printer is created on first use and owned by the service. If Current has been set to
        // null, the next call creates a new printer here.
        s.Own = std::make_unique<QPrinter>(QPrinter::HighResolution);
        s.Current = s.Own.get();
    }
    return s.Current;
}

void SetApplicationPrinter(QPrinter* printer)
{
    Service().Current = printer;
    CheckPrinterChange();
}

void CheckPrinterChange()
{
    TPrinterService& s = Service();
    // A check started from inside an observer returns at once, so a printer set during
    // notification is announced only by a later check.
    if (s.Checking)
        return;
    ++s.Checking;
    QPrinter* now = ApplicationPrinter();
    QPrinter* old = s.Remembered;
    if (now != old) {
        s.Remembered = now;
        // The loop runs over a copy so observers may unregister during notification; the find
        // skips any observer removed in the meantime.
        std::vector<IPrinterObserver*> observers = s.Observers;
        for (IPrinterObserver* o : observers) {
            if (std::find(s.Observers.begin(), s.Observers.end(), o) == s.Observers.end())
                continue;
            // Exceptions are swallowed so one failing observer neither stops the rest nor leaves
            // Checking raised.
            try {
                o->PrinterChanged(old, now);
            } catch (...) {
            }
        }
    }
    --s.Checking;
}

void RegisterPrinterNotification(IPrinterObserver* observer)
{
    TPrinterService& s = Service();
    // The first observer takes the current printer as the baseline, so a later check does not
    // announce a printer that was already in use.
    if (s.Observers.empty())
        s.Remembered = ApplicationPrinter();
    // Registering the same observer twice has no effect.
    if (std::find(s.Observers.begin(), s.Observers.end(), observer) == s.Observers.end())
        s.Observers.push_back(observer);
}

void UnregisterPrinterNotification(IPrinterObserver* observer)
{
    auto& list = Service().Observers;
    list.erase(std::remove(list.begin(), list.end(), observer), list.end());
}
