#include "xlsheet/xl_chart.h"

void XLEnsureChartCellClass() {}
