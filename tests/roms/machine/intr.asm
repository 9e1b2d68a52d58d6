; Interrupt test program for the machine tests (runs from the BASIC ROM at 0000H on
; every model).
;
; Interrupt mode 2 with I = 01H: the vector table is at 0100H. The timer's vector is 06H,
; a sub-CPU vector of 10H is used by the tests. Both handlers append a letter to a log
; ('T' timer, 'S' sub-CPU) and count in RAM:
;   C000H  flag: the test writes non-zero to let the program enable interrupts
;   C002H  timer interrupts counted (16 bits)
;   C010H  pointer to the next log byte; the log starts at C100H
; The timer is enabled at once (port B0 bit 0 = 0; on the mkII and 6601 also port F3
; bit 2 = 0). Interrupts stay disabled until the flag is set, so requests pile up first.

LOG     equ 0C100h
FLAG    equ 0C000h
TICKS   equ 0C002h
LOGPTR  equ 0C010h

        org 0
start:  di
        ld sp,0
        ld a,1
        ld i,a
        im 2
        ld hl,0
        ld (TICKS),hl
        ld hl,LOG
        ld (LOGPTR),hl
        xor a
        ld (FLAG),a
        out (0B0h),a            ; timer on
        ld a,0FBh
        out (0F3h),a            ; mkII/6601: second timer enable (bit 2 = 0)
wait:   ld a,(FLAG)
        or a
        jr z,wait
        ei
spin:   jr spin

log_letter:                     ; A = letter
        push hl
        ld hl,(LOGPTR)
        ld (hl),a
        inc hl
        ld (LOGPTR),hl
        pop hl
        ret

timer_handler:
        push af
        push hl
        ld hl,(TICKS)
        inc hl
        ld (TICKS),hl
        ld a,'T'
        call log_letter
        pop hl
        pop af
        ei
        reti

sub_handler:
        push af
        ld a,'S'
        call log_letter
        pop af
        ei
        reti

        org 0106h
        dw timer_handler
        org 0110h
        dw sub_handler
