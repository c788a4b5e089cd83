#pragma once
// Update events: a payload base for the reports that the sample engine, the
// editor and the library hand to the engine, and the receiver that takes
// them. The payload belongs to the sender and lives for the call only.

class PSUData_i {
public:
    virtual ~PSUData_i() = default;
};

class PSUReceiver_i {
public:
    virtual ~PSUReceiver_i() = default;
    // Called synchronously on the sender's thread; entry -1 addresses the
    // engine itself. The receiver must not keep the payload.
    virtual void ProductSpecificUpdate(int entry, PSUData_i* data) = 0;
};
