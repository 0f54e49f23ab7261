/*
 * Turns a stored crop-ratio part into a usable positive number.
 */
#include "PreviewGeometrySources.h"

double CropRatioPart(int64_t stored) {
    if (stored < 1 || stored > 99999)
        return 1.0;
    return static_cast<double>(stored);
}
