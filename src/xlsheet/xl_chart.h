#pragma once
// The chart cell (class TXLCChart, code 813).

// Gives the registered chart cell class its factory (done before stored sheets are read,
// so that a stored chart cell can be created).
void XLEnsureChartCellClass();
