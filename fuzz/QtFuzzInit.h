#pragma once
// The application object of the fuzz targets that draw or lay out text, on
// the offscreen platform. Fontconfig fills its caches on first use; that is
// done here, not inside a run.

#include <QFont>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>

inline void InitializeQtForFuzzing(int* argc, char*** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    static QGuiApplication app(*argc, *argv);
    QImage warm(16, 16, QImage::Format_ARGB32_Premultiplied);
    QPainter painter(&warm);
    for (const char* face : {"Arial", "Times New Roman", "Courier New", "Symbol", "x"}) {
        painter.setFont(QFont(QString::fromLatin1(face), 10));
        painter.drawText(0, 12, QStringLiteral("Ag\u00e4"));
    }
}
