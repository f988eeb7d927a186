#pragma once
// The providers of the structure-data maintenance that a session keeps for its client:
// UpdateDATEProvider sets the correction date DAT_KOR of a structure's current row to
// the session's date (AS_Execute with the parameter I_ZUVO); I_FOTODEFProvider serves the
// photos of IPI0.I_FOTODEF, narrowed by AS_DataRequest([I_ZUVO, defect number]) to one
// defect's photos.
#include <memory>
#include <vector>

class DataSet;
class TDataSetProvider;
class TableDataSession;

class MaintenanceProviders {
public:
    // Creates the providers and registers them in the session.
    explicit MaintenanceProviders(TableDataSession& session);
    // Unregisters them.
    ~MaintenanceProviders();
    MaintenanceProviders(const MaintenanceProviders&) = delete;
    MaintenanceProviders& operator=(const MaintenanceProviders&) = delete;

private:
    TableDataSession& s_;
    std::vector<std::unique_ptr<DataSet>> dataSets_;
    std::vector<std::unique_ptr<TDataSetProvider>> providers_;
};
