#pragma once
// What page layouts need to know about the output device: the device to
// draw on, the printer to measure with, its resolution, the paper and the
// printable area, and the page area inside the margins. Converts between
// twips (1/1440 inch) and device units. A small service tells registered
// observers when the program's printer changes.

#include <QRect>
#include <QSize>
#include <QString>

class QFont;
class QPaintDevice;
class QPrinter;

class IPrinterObserver {
public:
    virtual ~IPrinterObserver() = default;
    // The program's printer was `old` and is now `now` (either may be none).
    virtual void PrinterChanged(QPrinter* old, QPrinter* now) = 0;
};

class TPrintContext : public IPrinterObserver {
public:
    TPrintContext();
    ~TPrintContext() override;
    TPrintContext(const TPrintContext&) = delete;
    TPrintContext& operator=(const TPrintContext&) = delete;

    void SetOutputDevice(QPaintDevice* device);
    void SetReferenceDevice(QPaintDevice* device);
    void Reset();
    // In device units of the measuring device.
    void SetMargins(const QRect& margins);
    QPaintDevice* DrawingDevice() const { return FOutput ? FOutput : FReference; }
    QPaintDevice* MeasuringDevice() const { return FReference ? FReference : FOutput; }

    QSize Resolution() const { return FResolution; }
    QRect PaperRect() const { return FPaperRect; }
    QRect PrintableRect() const { return FPrintableRect; }
    QRect PageArea() const { return FPageArea; }

    int DeviceXToTwips(int x) const;
    int DeviceYToTwips(int y) const;
    int TwipsToDeviceX(int t) const;
    int TwipsToDeviceY(int t) const;
    int MmTenthsToDeviceX(int v) const;
    int MmTenthsToDeviceY(int v) const;
    // Measured on the measuring device with `font` (or the default font);
    // (0, 0) when it cannot be measured.
    QSize TextExtent(const QString& text, const QFont* font) const;

    // Sets margins given in twips as the page area and returns its width in
    // twips: the width the lines of a printed text break at.
    int LineWidthTwips(int left, int top, int right, int bottom);
    template <class TMargins> int LineWidthTwips(const TMargins& m)
    {
        return LineWidthTwips(m.Left, m.Top, m.Right, m.Bottom);
    }

    void PrinterChanged(QPrinter* old, QPrinter* now) override;

    // The largest rectangle of aspect w : h centred in `rect`.
    static QRect ProportionallyFittedRect(const QRect& rect, int w, int h);

private:
    void Recompute();

    QPaintDevice* FOutput = nullptr;
    QPaintDevice* FReference = nullptr;
    QRect FMargins; // left, top, right, bottom as the rectangle's corners
    QSize FResolution{96, 96};
    QRect FPaperRect;
    QRect FPrintableRect;
    QRect FPageArea;
};

// The program's current printer (created on first use), and a change of it:
// every registered observer hears of the change before this returns.
QPrinter* ApplicationPrinter();
void SetApplicationPrinter(QPrinter* printer);
// Checks whether the printer changed (call after a printer dialog and before
// a print job).
void CheckPrinterChange();
void RegisterPrinterNotification(IPrinterObserver* observer);
void UnregisterPrinterNotification(IPrinterObserver* observer);
