/*
 * Holds the single set of render counters, zeroed before dynamic initialisation.
 */
#include "core/stats/BrRenderCounters.h"

constinit BrRenderCounters g_kRenderCounters;
