#pragma once
// CCritSec: one critical section; CritSecGuard: holds it for the life of a block.

#include <windows.h>

class CCritSec {
public:
    CCritSec() { InitializeCriticalSection(&m_section); }
    virtual ~CCritSec() { DeleteCriticalSection(&m_section); }
    CCritSec(const CCritSec&) = delete;
    CCritSec& operator=(const CCritSec&) = delete;

    virtual void Lock() { EnterCriticalSection(&m_section); }
    virtual void Unlock() { LeaveCriticalSection(&m_section); }
    // Takes the lock when it is free (or already this thread's); never waits.
    virtual bool TryLock() { return TryEnterCriticalSection(&m_section) != FALSE; }

private:
    CRITICAL_SECTION m_section;
};

class CritSecGuard {
public:
    explicit CritSecGuard(CCritSec* lock) : m_lock(lock) { m_lock->Lock(); }
    explicit CritSecGuard(CCritSec& lock) : CritSecGuard(&lock) {}
    ~CritSecGuard() { m_lock->Unlock(); }
    CritSecGuard(const CritSecGuard&) = delete;
    CritSecGuard& operator=(const CritSecGuard&) = delete;

private:
    CCritSec* m_lock;
};
