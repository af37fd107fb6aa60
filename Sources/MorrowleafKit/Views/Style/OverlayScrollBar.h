#pragma once

class QAbstractScrollArea;

// A slim vertical scroll bar over a transparent track, as the platform's overlay scrollers look, for the scroll
// areas of pages and panels.
void styleOverlayScrollBar(QAbstractScrollArea* area);
