#pragma once
// A paint device whose drawing becomes Windows metafile records: paths and
// polygons as polygon and polyline records, text as text records, pictures
// as bitmap records. Its coordinates are the metafile's logical units.

#include "richedit/Wmf.h"

#include <QPaintDevice>

#include <memory>

class TWmfRecordEngine;

class TWmfRecorder : public QPaintDevice {
public:
    // A metafile whose window is (0, 0, width, height), 16-bit each.
    TWmfRecorder(int width, int height);
    ~TWmfRecorder() override;

    QPaintEngine* paintEngine() const override;
    // The records drawn so far (no placeable header), header record first.
    TBytes Records() const;

protected:
    int metric(PaintDeviceMetric metric) const override;

private:
    int Width, Height;
    std::unique_ptr<TWmfRecordEngine> Engine;
};
