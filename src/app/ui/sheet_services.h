#pragma once
// What the spreadsheet engine needs from the layers above it, connected once at the
// server's start: the reader that turns a chart's stored data packet back into a data
// set (so that a chart cell rebuilds its points from its packet), and the sink of the
// engine's notices (the debug log).
#include <QByteArray>
#include <memory>

class TXLChartDataSet;

// A client data set over a stored data packet, as the chart reads it. Raises
// EDataPacketError for bytes that are not a packet.
std::unique_ptr<TXLChartDataSet> ChartDataSetFromPacket(const QByteArray& packet);

// Registers the chart packet reader and the notice sink (WriteDebugLog).
void RegisterSheetServices();
