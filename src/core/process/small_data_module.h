#pragma once
// The shared card data module, created once at start-up after the server window and
// freed when the event loop ends. Its card work belongs to the passport forms; the
// start-up relies only on its creation succeeding.
class TSmallDataModule {
public:
    TSmallDataModule();
    ~TSmallDataModule();
    TSmallDataModule(const TSmallDataModule&) = delete;
    TSmallDataModule& operator=(const TSmallDataModule&) = delete;
};
