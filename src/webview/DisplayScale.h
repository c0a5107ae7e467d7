#pragma once

/**
    How the helper renders at a display scale: GTK draws at a whole-number scale (GDK_SCALE,
    fixed when the helper starts) and the page's zoom makes up the rest, so that one CSS pixel of
    the page is one logical pixel of our window at any scale. Any thread.
*/
struct HelperScale
{
    int gdkScale = 1;
    double zoom = 1.0;
};

/** The split for a scale (device pixels per logical pixel) when the helper starts. */
HelperScale splitDisplayScale (double scale);

/** The zoom that gives the scale with a helper already running at gdkScale. */
double zoomFor (double scale, int gdkScale);
