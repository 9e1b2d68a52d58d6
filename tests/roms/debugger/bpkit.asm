; Breakpoint kit: one access of each kind at a labelled place, then an endless loop.
; Loaded into RAM and started at START; the labels name the instructions after each access.
        ORG 0D000H
START:  DI
        LD SP,0E000H
        LD HL,0
RDAT:   LD A,(DATA)             ; memory read of DATA
AFTRD:  INC A
WRAT:   LD (RESULT),A           ; memory write of RESULT
AFTWR:  IN A,(1BH)              ; port input from 1BH
AFTIN:  LD BC,341AH
OUTAT:  OUT (C),A               ; port output to 341AH (low byte 1AH)
AFTOUT: NOP
LOOP:   INC HL
        JR LOOP
DATA:   DB 41H
RESULT: DB 0
