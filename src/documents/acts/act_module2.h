#pragma once
// TActDataModule2: the inspection act ("Акт осмотра") of one inspection object rather
// than of the user's selection. The inspection gives the structures, the period and
// (through DocInspectionStatement) the commission; the client chooses the act of
// outstanding defects or the report on their elimination and the parties whose defects
// are listed. The queries run, and the scores are assessed, at the inspection's last
// day. The module is set up completely before its thread starts (SetInspection reads
// the inspection once); the build never calls the inspection.
#include "modules/act_inspection.h"
#include "documents/acts/act_module.h"

class TActDataModule2 : public TActDataModule {
public:
    explicit TActDataModule2(const DocumentContext& context);

    // Flags: bit value 1 the track brigade's defects, 2 the bridge brigade's, 4 the
    // specialised organisations'. Eliminated: the report on eliminated defects.
    void SetInspection(const ActInspection& inspection, bool eliminated, int flags);
    // The classification (preference 1, 0 or none: 1991) and preference 263 only;
    // the other options come from SetInspection.
    void ReadActOptions() override;

    const Variant& ZuvoArray() const { return FZuvoArray; }

protected:
    // The structures come from the inspection, not from the request: nothing to refuse.
    bool BeginBuild(const Variant& params) override;
    bool FillDocument(const Variant& params, TDocRecordSet& docData) override;

private:
    Variant FZuvoArray;
};
