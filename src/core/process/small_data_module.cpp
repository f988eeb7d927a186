#include "core/process/small_data_module.h"

TSmallDataModule::TSmallDataModule() = default;
TSmallDataModule::~TSmallDataModule() = default;
