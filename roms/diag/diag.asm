; HARUNOKI diagnostic ROM - our own stand-in for the BASIC ROM of the PC-6001 family.
; It is not a system ROM: it only shows that the emulated machine runs, counts timer
; interrupts, steps through the screen modes, plays a chime and key beeps, shows the
; joystick bytes, prints a test line, loads and saves a test block on tape and reads and
; writes a disk (disktest.inc).
;
; Assembled once per model with --equ MODEL=60, 62 or 66 (PC-6001, PC-6001mkII, PC-6601);
; the image is padded with FFH to the BASIC ROM size (4000H, mkII/6601 8000H).
;
; ROM layout
;   0000H   DI, JP Start
;   0004H   "HARUNOKI DIAGNOSTIC ROM - NOT A SYSTEM ROM", 0
;   0038H   RST 38H / IM 1 catch: EI, RETI (never used: the ROM runs in IM 2)
;   0066H   RETN
;   0100H   IM 2 vector table (I = 01H): a word for each even vector 00H-FEH
;   0200H   code and data
;
; Work area in RAM (fixed; tests read it with a memory dump), all models:
;   F000H   16 bytes  signature "HARUNOKI DIAGROM"
;   F010H   byte      model code: 60, 62 or 66 (decimal, i.e. 3CH, 3EH, 42H)
;   F011H   byte      mode step now shown (0 = text screen; see StepTable)
;   F012H   word      timer interrupt count (incremented by the timer handler, wraps)
;   F014H   word      completed passes through all mode steps
;   F016H   word      timer count at the start of the current step
;   F018H   word      display address where the timer handler prints the count (0 = none)
;   F01AH   byte      key echo flag: 1 while a text screen with a key prompt is shown
;   F01BH   byte      last key code received from the sub-CPU
;   F01CH   byte      number of key codes received (wraps)
;   F01DH   byte      last data byte taken after a tape, joystick or serial vector
;   F01EH   word      cursor: display address where key codes are echoed
;   F020H   byte      chime flag: 1 = start the chime when the text screen appears
;   F021H   byte      key echo position: 0-5, the column after CURSOR of the next echo
;   F022H   word      display data address minus attribute address of the text screen
;   F024H   byte      joystick 1 byte as last read through the PSG (active low, FFH = idle)
;   F025H   byte      joystick 2 byte likewise
;   F026H   word      display address of the "JOY1 xx JOY2 xx" line (0 = not shown)
;   F028H   byte      copy of PSG register 7 (mixer), BFH when everything is silent
;   F029H   byte      chime state: 0 off, 1 waiting for the next timer interrupt, 2 tone,
;                     3 noise burst
;   F02AH   byte      timer interrupts left in the current chime state
;   F02BH   word      timer count when the chime's 440 Hz tone started (0 = not yet)
;   F02DH   byte      timer interrupts left of the key beep (0 = silent)
;   F02EH   byte      main-loop requests, done at the next pass: bit 0 print the test line,
;                     bit 1 tape load test, bit 2 tape save test
;   F02FH   byte      number of printer test lines printed (wraps)
;   F030H   word      address of the tape test buffer (TEST_BUF_ADDR, 4096 bytes), set
;                     when a test starts (0 before the first)
;   F032H   byte      state of the last tape test: 0 none, 1 running, 2 done, 3 failed
;   F033H   byte      failure code of the last test (TE_* in tapetest.inc, 0 = none)
;   F034H   word      data bytes transferred by the last test (the length bytes not counted)
;   F036H   word      16-bit sum of those data bytes
;   F038H   byte      kind of the last test: 1 load, 2 save, 3 disk read, 4 disk write,
;                     5 disk boot
;   F040H   80 bytes  line pattern buffer for the graphics screens
;   F090H-F095H       the tape test's own variables (phase, STOP flag, length, timer count
;                     of the last tape byte)
;   F0FDH-F0FFH       mkII/6601: the speech test's frame count, last status and result
;                     (speechtest.inc)
;   F098H-F09AH, F0A0H-F0B6H  the disk test's own variables (disktest.inc)
;   stack below F000H
;
; Interrupts: IM 2 with I = 01H. The interrupt controller gives vector 06H for the timer
; (mkII: the value of port F7H, set to 06H here), the sub-CPU gives the vectors listed in
; ports.inc; bit 0 of every vector is 0, so the table holds one word per even vector.
; The timer is enabled by bit 0 = 0 of port B0H (mkII: also bit 2 = 0 of port F3H) and
; fires every 8192 clocks (about 488 per second: one interrupt takes 2.051 ms on the PC-6001
; at 3993600 Hz, 2.048 ms on the others at 4000000 Hz).
;
; Sound (PSG clock 1996800 Hz on the PC-6001, 2000000 Hz on the others; a tone of period N
; has the frequency clock / (16 x N)). Every sound is started and ended by the timer handler
; (or started by the key handler), so the main program never waits for it.
;   Chime: StepText calls ChimeStart on the first text screen after reset (CHIME_ON is set
;   at boot and cleared by ChimeStart, so it plays once). ChimeStart only sets the chime
;   state to 1, and the timing then counts timer interrupts:
;     T0 = the first timer interrupt after the text screen is drawn (its count is stored at
;          CHIME_T0, F02BH; the step's start count at F016H is normally T0 - 1);
;     T0 .. T0 + 244: channel A tone of period 284 (11CH) at fixed volume 15, i.e. 439.4 Hz
;          on the PC-6001 and 440.1 Hz on the others, for 244 interrupts (500.5 ms resp.
;          499.7 ms);
;     T0 + 244 .. T0 + 391: channel A off, noise (period 15) on channel B with the envelope
;          (shape 0, a single decay over about 0.3 s: envelope period 2343), 147 interrupts;
;     from T0 + 391 on: channel B volume 0, mixer back to BFH (all tones and noises off).
;   Key beep: every key code K received from the sub-CPU (vectors 02H and 14H) plays a tone
;   on channel C of period N = 4 x K + 64 (64-1084: 1953 Hz down to 115 Hz; "A" = 41H gives
;   N = 324, 385.2 Hz on the PC-6001, 385.8 Hz on the others) at volume 12 for 29 timer
;   interrupts (58-60 ms: the first one comes part of the way in); a new key restarts it.
;   Channels A and B stay the chime's.
;
; Joystick: the main loop reads both joystick bytes after every interrupt through the PSG:
; register 15 (port B, output) = FFH selects joystick 1 (bit 6 = 1), BFH joystick 2
; (bit 6 = 0), then register 14 (port A, input) gives the byte. They are stored at F024H and
; F025H and shown on the text screens as "JOY1 xx JOY2 xx" (FF FF with nothing pressed).
;
; Tape: key codes 0CH (CTRL+L, load) and 13H (CTRL+S, save) start the tape test of
; tapetest.inc.
;
; Printer: key code 10H (CTRL+P) sets the printer request; the main loop then sends
; "HARUNOKI DIAGNOSTIC ROM PRINTER TEST", 0DH, 0AH through the 8255: each byte inverted on
; port B (91H), then port C bit 0 (strobe, active low) set to 0 - the edge on which the
; printer takes the byte - and back to 1 with bit set/reset words on port 93H.

        INCLUDE "ports.inc"

        IF MODEL EQ 60
ROM_SIZE        EQU 4000H
        ELSE
ROM_SIZE        EQU 8000H
        ENDIF

; ---- work area ----
SIGNATURE       EQU 0F000H
MODEL_ID        EQU 0F010H
MODE_STEP       EQU 0F011H
TICKS           EQU 0F012H
PASSES          EQU 0F014H
STEP_START      EQU 0F016H
COUNT_POS       EQU 0F018H
KEY_ECHO_ON     EQU 0F01AH
LAST_KEY        EQU 0F01BH
KEY_COUNT       EQU 0F01CH
LAST_DATA   EQU 0F01DH
CURSOR          EQU 0F01EH
CHIME_ON        EQU 0F020H
ECHO_POS        EQU 0F021H
ECHO_WIDTH      EQU 6           ; key codes are echoed into six columns, then wrap
ATTR_OFFSET     EQU 0F022H
JOY1            EQU 0F024H
JOY2            EQU 0F025H
JOY_POS         EQU 0F026H
MIXER           EQU 0F028H
CHIME_STATE     EQU 0F029H
CHIME_LEFT      EQU 0F02AH
CHIME_T0        EQU 0F02BH
BEEP_LEFT       EQU 0F02DH
MAIN_REQ        EQU 0F02EH
REQ_PRINT       EQU 01H         ; MAIN_REQ bits
REQ_LOAD        EQU 02H
REQ_SAVE        EQU 04H
PRINT_COUNT     EQU 0F02FH
TEST_BUF        EQU 0F030H
TEST_STATE      EQU 0F032H
TEST_ERROR      EQU 0F033H
TEST_COUNT      EQU 0F034H
TEST_SUM        EQU 0F036H
TEST_KIND       EQU 0F038H
LINE_BUF        EQU 0F040H
TAPE_PHASE      EQU 0F090H      ; what the next tape byte is (TP_*)
TEST_STOP       EQU 0F091H      ; 1 once STOP came during the test
TEST_LENGTH     EQU 0F092H      ; word: length read from the tape
TEST_LAST       EQU 0F094H      ; word: timer count at the start or the last tape byte
WORK_SIZE       EQU 100H
STACK_TOP       EQU 0F000H

; Step lengths in timer interrupts (about 488 per second).
TEXT_TICKS      EQU 3000
MODE_TICKS      EQU 1500

; Sound, in timer interrupts (see the header).
MIXER_OFF       EQU 0BFH        ; tones and noises off, port A input, port B output
MIX_TONE_A      EQU 01H         ; mixer bits, 0 = on
MIX_TONE_C      EQU 04H
MIX_NOISE_B     EQU 10H
CHIME_PERIOD    EQU 284         ; 440 Hz
CHIME_TONE_TICKS  EQU 244       ; 0.5 s
CHIME_NOISE_TICKS EQU 147       ; 0.3 s
CHIME_NOISE     EQU 15          ; noise period
CHIME_ENVELOPE  EQU 2343        ; one decay = 256 x 2343 / PSG clock = 0.3 s
BEEP_BASE       EQU 64          ; key beep period = 4 x code + BEEP_BASE
BEEP_VOLUME     EQU 12
BEEP_TICKS      EQU 29          ; 60 ms

; Joystick select: PSG port B value written before reading port A.
JOY_SELECT1     EQU 0FFH        ; bit 6 = 1: joystick 1
JOY_SELECT2     EQU 0BFH        ; bit 6 = 0: joystick 2

KEY_PRINT       EQU 10H         ; CTRL+P: print the test line
PPI_STROBE_ON   EQU 00H         ; bit set/reset word: port C bit 0 = 0, printer strobe active

; Attribute bytes of the N60 screen: bit 7 graphics, 6 semigraphics, 5 external CG,
; 4/3/2 graphics mode bits, 1 colour set (CSS), 0 inverse.
AT_TEXT         EQU 20H         ; characters from the CG ROM
AT_TEXT_INV     EQU 21H
AT_INTERNAL     EQU 00H         ; PC-6001: the VDG's internal characters
AT_SEMI4        EQU 40H         ; PC-6001 only
AT_SEMI6        EQU 60H
AT_GRAPH4       EQU 8CH         ; 128 x 192, 4 colours (one line per row)
AT_GRAPH2       EQU 9CH         ; 256 x 192, 2 colours
AT_CSS          EQU 02H

        ORG 0000H
        di
        jp Start

        DB "HARUNOKI DIAGNOSTIC ROM - NOT A SYSTEM ROM", 0

        DS 0038H - $, 0FFH
        ei
        reti

        DS 0066H - $, 0FFH
        retn

; ---- IM 2 vector table ----
        DS 0100H - $, 0FFH
Vectors:
        DW DataIsr              ; 00H serial byte
        DW KeyIsr               ; 02H key
        DW NullIsr              ; 04H
        DW TimerIsr             ; 06H timer
        DW TapeIsr              ; 08H tape byte
        DW NullIsr              ; 0AH
        DW NullIsr              ; 0CH
        DW TapeStopIsr          ; 0EH STOP during a tape transfer (no data byte)
        DW NullIsr              ; 10H
        DW NullIsr              ; 12H
        DW KeyIsr               ; 14H special key
        DW DataIsr              ; 16H joystick answer
        REPT 128 - 12
        DW NullIsr
        ENDM

; ---- start ----
        DS 0200H - $, 0FFH
Start:
        di
        ld sp,STACK_TOP
        im 2
        ld a,Vectors / 256
        ld i,a
        call InitWork
        call InitHardware
        ei
        xor a
        ld (MODE_STEP),a

; Shows each step of StepTable for its time, then starts again with the text screen.
StepLoop:
        ld a,(MODE_STEP)
        add a,a
        add a,a
        ld e,a
        ld d,0
        ld hl,StepTable
        add hl,de
        ld e,(hl)               ; DE = routine, then BC = duration
        inc hl
        ld d,(hl)
        inc hl
        ld c,(hl)
        inc hl
        ld b,(hl)
        push bc
        ex de,hl
        call CallHL
        ld hl,(TICKS)
        ld (STEP_START),hl
        pop bc
WaitStep:
        halt
        call Service
        ld hl,(TICKS)
        ld de,(STEP_START)
        or a
        sbc hl,de               ; HL = ticks since the step began
        or a
        sbc hl,bc
        jr c,WaitStep
        ld a,(MODE_STEP)
        inc a
        cp STEP_COUNT
        jr c,NextStep
        ld hl,(PASSES)
        inc hl
        ld (PASSES),hl
        xor a
NextStep:
        ld (MODE_STEP),a
        jr StepLoop

CallHL:
        jp (hl)

; Work done by the main loop after every interrupt: the joystick line, printer requests and
; tape tests. Keeps BC.
Service:
        push bc
        call JoyRefresh
        ld a,(MAIN_REQ)
        or a
        jr z,ServiceDone
        di
        ld a,(MAIN_REQ)
        ld c,a
        xor a
        ld (MAIN_REQ),a
        ei
        bit 0,c                 ; REQ_PRINT
        call nz,PrintLine
        IF MODEL NE 60
        push bc
        ld a,c
        call SpeechService
        pop bc
        ENDIF
        ld a,c
        call DiskService
        ld a,c
        call TestService
ServiceDone:
        pop bc
        ret

; Routine and duration of every mode step.
StepTable:
        DW StepText, TEXT_TICKS
        IF MODEL EQ 60
        DW StepSemi4, MODE_TICKS
        ENDIF
        DW StepSemi6, MODE_TICKS
        DW StepGraph4Css0, MODE_TICKS
        DW StepGraph4Css1, MODE_TICKS
        DW StepGraph2Css0, MODE_TICKS
        DW StepGraph2Css1, MODE_TICKS
        IF MODEL NE 60
STEP_N66_TEXT   EQU ($ - StepTable) / 4
        DW StepN66Text, TEXT_TICKS
        DW StepN66Color4, MODE_TICKS
        DW StepN66Color16, MODE_TICKS
        ENDIF
STEP_COUNT      EQU ($ - StepTable) / 4

; ---- initialisation ----

; Clears the work area, writes the signature and the model code, enables the chime hook.
InitWork:
        ld hl,SIGNATURE
        IF MODEL EQ 60
        ld bc,WORK_SIZE
        xor a
        call Fill
        ELSE
        ; The last byte of the area is the speech test's result, FFH until it runs. DE
        ; points at it after the fill (so E is FFH); the two NOPs make these instructions
        ; take as long as the one byte more the fill would copy, so nothing after them
        ; moves in time.
        ld bc,WORK_SIZE - 1
        xor a
        call Fill
        ld a,e
        ld (de),a
        nop
        nop
        ENDIF
        ld hl,SignatureText
        ld de,SIGNATURE
        ld bc,16
        ldir
        ld a,MODEL
        ld (MODEL_ID),a
        ld a,1
        ld (CHIME_ON),a
        ret

SignatureText:
        DB "HARUNOKI DIAGROM"

; Puts the chips into a known state.
InitHardware:
        ; 8255: port A in mode 2 for the sub-CPU; printer strobe idle, display on, CG ROM
        ; hidden from the CPU.
        ld a,PPI_MODE
        out (PPI_CTRL),a
        ld a,PPI_STROBE_OFF
        out (PPI_CTRL),a
        ld a,PPI_DISPLAY_ON
        out (PPI_CTRL),a
        ld a,PPI_CGBANK_OFF
        out (PPI_CTRL),a

        ; PSG silent: tones and noise off, port A input (joystick), port B output, volumes 0.
        ld a,MIXER_OFF
        call PsgMixer
        ld b,3
        ld a,8
PsgMute:
        out (PSG_LATCH),a
        ld c,a
        xor a
        out (PSG_WRITE),a
        ld a,c
        inc a
        djnz PsgMute

        IF MODEL NE 60
        ; Memory map as after reset: BASIC ROM at 0000H-3FFFH, extension ROM 4000H-7FFFH,
        ; internal RAM 8000H-FFFFH, writes only to 8000H-FFFFH.
        ld a,71H
        out (MEM_READ0),a
        ld a,0DDH
        out (MEM_READ1),a
        ld a,50H
        out (MEM_WRITE),a
        ; Timer vector 06H, period 8192 clocks; enable the timer (bit 2 = 0), keep
        ; interrupt 1 on and 2 off, no address outputs; bits 7-5 keep the memory waits
        ; (M1 wait on, ROM wait on, RAM wait off).
        ld a,VEC_TIMER
        out (INT_TIMER_VEC),a
        ld a,3
        out (INT_TIMER_CNT),a
        ld a,0DAH
        out (INT_CTRL),a
        ; N60 screen, N66 colour selects 0.
        xor a
        out (VDG_COLOR),a
        ld a,02H
        out (VDG_MODE),a
        ENDIF

        ; System latch: timer on, display page 0 (C000H / N66 8000H), cassette off.
        xor a
        out (SYS_LATCH),a
        ret

; ---- interrupt handlers ----

; Timer: counts, and prints the count in hex where COUNT_POS points.
TimerIsr:
        push af
        push bc
        push de
        push hl
        ld hl,(TICKS)
        inc hl
        ld (TICKS),hl
        call SoundTick
        ld de,(TICKS)
        ld hl,(COUNT_POS)
        ld a,h
        or l
        jr z,TimerDone
        ld a,d
        call PutHex
        ld a,e
        call PutHex
TimerDone:
        pop hl
        pop de
        pop bc
        pop af
        ei
        reti

; Key from the sub-CPU: the code follows the vector in port A.
KeyIsr:
        push af
        push bc
        push de
        push hl
        call SubCpuData
        jr c,KeyDone
        ld (LAST_KEY),a
        ld hl,KEY_COUNT
        inc (hl)
        ld c,a
        cp KEY_PRINT
        jr nz,KeyNoPrint
        ld a,REQ_PRINT          ; replaces a tape request not yet taken (as fast as the
        ld (MAIN_REQ),a         ; main loop, only a machine types that quickly)
KeyNoPrint:
        ld a,c
        call KeyBeep
        ld a,c
        call TestKey
        ld a,(KEY_ECHO_ON)
        or a
        ld a,c
        call nz,KeyEcho
KeyDone:
        pop hl
        pop de
        pop bc
        pop af
        ei
        reti

; Other vectors with a data byte (joystick, serial): take the byte so that the sub-CPU can
; go on, and drop it.
DataIsr:
        push af
        call SubCpuData
        jr c,DataDone
        ld (LAST_DATA),a
DataDone:
        pop af
        ei
        reti

NullIsr:
        ei
        reti

; Waits for the byte the sub-CPU sends after its vector and reads it.
; Returns it in A with carry clear, or carry set when none came.
SubCpuData:
        push bc
        ld b,0
SubCpuWait:
        in a,(PPI_C)
        and PPI_IBF
        jr nz,SubCpuRead
        djnz SubCpuWait
        pop bc
        scf
        ret
SubCpuRead:
        in a,(PPI_A)
        pop bc
        or a
        ret

; ---- hooks ----

; Key echo, called by KeyIsr with the key code in A while KEY_ECHO_ON is 1: the code is
; written as a character into the six columns from CURSOR on (the display data address of
; the prompt's first column), the next one each time, wrapping after the sixth.
; May change AF, BC, DE, HL.
KeyEcho:
        ld c,a
        ld a,(ECHO_POS)
        cp ECHO_WIDTH
        jr c,EchoAt
        xor a
EchoAt:
        ld e,a
        inc a
        ld (ECHO_POS),a
        ld d,0
        ld hl,(CURSOR)
        add hl,de
        ld (hl),c
        ret

; Chime hook, called when the text screen appears and CHIME_ON is 1: the next timer
; interrupt starts the chime (SoundTick). It plays once; keeps BC, DE, HL.
ChimeStart:
        xor a
        ld (CHIME_ON),a
        inc a
        ld (CHIME_STATE),a
        ret

; ---- sound ----

; Timer part of the sound: steps the chime and ends the key beep. Called by TimerIsr with
; the new count in TICKS. May change AF, BC, DE, HL.
SoundTick:
        ld a,(CHIME_STATE)
        or a
        jr z,BeepTick
        dec a
        jr nz,ChimeRun
        ; state 1: start the 440 Hz tone on channel A
        ld hl,(TICKS)
        ld (CHIME_T0),hl
        ld hl,ChimeToneRegs
        call PsgTable
        ld a,(MIXER)
        and NOT MIX_TONE_A
        call PsgMixer
        ld a,CHIME_TONE_TICKS
        ld c,2
        jr ChimeNext
ChimeRun:
        ld hl,CHIME_LEFT
        dec (hl)
        jr nz,BeepTick
        dec a
        jr nz,ChimeEnd
        ; state 2 over: tone off, noise burst on channel B
        ld hl,ChimeNoiseRegs
        call PsgTable
        ld a,(MIXER)
        or MIX_TONE_A
        and NOT MIX_NOISE_B
        call PsgMixer
        ld a,CHIME_NOISE_TICKS
        ld c,3
ChimeNext:
        ld (CHIME_LEFT),a
        ld a,c
        ld (CHIME_STATE),a
        jr BeepTick
ChimeEnd:
        ; state 3 over: silence
        ld a,9
        ld e,0
        call PsgSet
        ld a,(MIXER)
        or MIX_NOISE_B
        call PsgMixer
        xor a
        ld (CHIME_STATE),a
BeepTick:
        ld hl,BEEP_LEFT
        ld a,(hl)
        or a
        ret z
        dec (hl)
        ret nz
        ld a,10
        ld e,0
        call PsgSet
        ld a,(MIXER)
        or MIX_TONE_C
        jp PsgMixer

; Register, value pairs, ended by FFH.
ChimeToneRegs:
        DB 0, CHIME_PERIOD AND 0FFH, 1, CHIME_PERIOD / 256, 8, 15
        DB 0FFH
ChimeNoiseRegs:
        DB 8, 0                 ; channel A silent
        DB 6, CHIME_NOISE
        DB 11, CHIME_ENVELOPE AND 0FFH, 12, CHIME_ENVELOPE / 256
        DB 9, 10H               ; channel B from the envelope
        DB 13, 0                ; shape 0: one decay, then 0 (the write starts it)
        DB 0FFH

; Key beep for the key code in A (called by KeyIsr): channel C, period 4 x A + BEEP_BASE,
; ended by SoundTick after BEEP_TICKS interrupts. May change AF, DE, HL.
KeyBeep:
        ld l,a
        ld h,0
        add hl,hl
        add hl,hl
        ld de,BEEP_BASE
        add hl,de
        ld a,4
        ld e,l
        call PsgSet
        ld a,5
        ld e,h
        call PsgSet
        ld a,10
        ld e,BEEP_VOLUME
        call PsgSet
        ld a,(MIXER)
        and NOT MIX_TONE_C
        call PsgMixer
        ld a,BEEP_TICKS
        ld (BEEP_LEFT),a
        ret

; Writes E to PSG register A. Keeps the other registers.
PsgSet:
        out (PSG_LATCH),a
        ld a,e
        out (PSG_WRITE),a
        ret

; Writes A to the mixer (register 7) and to its copy MIXER. Keeps the other registers.
PsgMixer:
        ld (MIXER),a
        push de
        ld e,a
        ld a,7
        call PsgSet
        pop de
        ret

; Writes the register, value pairs at HL (ended by FFH). Changes AF, E, HL.
PsgTable:
        ld a,(hl)
        cp 0FFH
        ret z
        inc hl
        ld e,(hl)
        inc hl
        call PsgSet
        jr PsgTable

; ---- joystick ----

; Reads both joystick bytes into JOY1 and JOY2 and shows them where JOY_POS points.
; Main program only (the interrupts are held off while the PSG is addressed).
; May change AF, DE, HL.
JoyRefresh:
        ld a,JOY_SELECT1
        call JoyRead
        ld (JOY1),a
        ld a,JOY_SELECT2
        call JoyRead
        ld (JOY2),a
        ld hl,(JOY_POS)
        ld a,h
        or l
        ret z
        ld de,5                 ; "JOY1 " before the first value
        add hl,de
        ld a,(JOY1)
        call PutHex
        ld de,6                 ; " JOY2 " before the second
        add hl,de
        ld a,(JOY2)
        jp PutHex

; Writes A to PSG port B (the joystick select) and returns port A in A. Changes E.
JoyRead:
        di
        ld e,a
        ld a,15
        call PsgSet
        ld a,14
        out (PSG_LATCH),a
        in a,(PSG_READ)
        ei
        ret

; ---- printer ----

; Prints the test line. Main program only. May change AF, HL.
PrintLine:
        ld hl,PrinterText
PrintNext:
        ld a,(hl)
        or a
        jr z,PrintDone
        call PrintByte
        inc hl
        jr PrintNext
PrintDone:
        ld hl,PRINT_COUNT
        inc (hl)
        ret

; Sends A to the printer: the data lines carry it inverted, and the printer takes it when
; the strobe (port C bit 0) goes to 0.
PrintByte:
        cpl
        out (PPI_B),a
        ld a,PPI_STROBE_ON
        out (PPI_CTRL),a
        ld a,PPI_STROBE_OFF
        out (PPI_CTRL),a
        ret

PrinterText:
        DB "HARUNOKI DIAGNOSTIC ROM PRINTER TEST", 0DH, 0AH, 0

; ---- screen helpers ----

; Fills BC (>= 1) bytes from HL with A.
Fill:
        ld (hl),a
        dec bc
        ld a,b
        or c
        ret z
        ld d,h
        ld e,l
        inc de
        ldir
        ret

; Writes A as two hex digits at HL, HL += 2. Keeps the other registers.
PutHex:
        push af
        rrca
        rrca
        rrca
        rrca
        call PutDigit
        pop af
PutDigit:
        and 0FH
        add a,'0'
        cp '9' + 1
        jr c,PutDigitStore
        add a,'A' - '9' - 1
PutDigitStore:
        ld (hl),a
        inc hl
        ret

; Writes the NUL-terminated text at HL to display address DE, with attribute C at
; DE - ATTR_OFFSET for each character. Returns HL past the NUL.
PutStr:
        ld a,(hl)
        inc hl
        or a
        ret z
        ld (de),a
        push hl
        ld hl,(ATTR_OFFSET)
        ex de,hl
        push hl
        or a
        sbc hl,de
        ld (hl),c
        pop de
        pop hl
        inc de
        jr PutStr

; Writes a list of texts: each entry is a word display address (0 ends the list), an
; attribute byte and a NUL-terminated text.
PutList:
        ld e,(hl)
        inc hl
        ld d,(hl)
        inc hl
        ld a,d
        or e
        ret z
        ld c,(hl)
        inc hl
        call PutStr
        jr PutList

; Copies the C-byte pattern at HL into B lines of C bytes from DE on.
CopyRows:
        push bc
        push hl
        ld b,0
        ldir
        pop hl
        pop bc
        djnz CopyRows
        ret

; Stops the timer display, the joystick line and the key echo before a screen is redrawn.
QuietScreen:
        ld hl,0
        ld (COUNT_POS),hl
        ld (JOY_POS),hl
        xor a
        ld (KEY_ECHO_ON),a
        ret

; Selects the N60 screen and clears it: attributes A, data C200H-D9FFH spaces.
N60Clear:
        push af
        call QuietScreen
        IF MODEL NE 60
        ld a,02H
        out (VDG_MODE),a
        ENDIF
        pop af
        ld hl,N60_ATTR
        ld bc,200H
        call Fill
        ld hl,N60_DATA
        ld bc,1800H
        ld a,' '
        call Fill
        ld hl,N60_DATA - N60_ATTR
        ld (ATTR_OFFSET),hl
        ret

; Row 0 of a semigraphics screen: the text at HL and the timer count, as characters.
SemiLabel:
        push hl
        ld hl,N60_ATTR
        ld bc,32
        ld a,AT_TEXT
        call Fill
        ld hl,N60_DATA
        ld bc,32
        ld a,' '
        call Fill
        pop hl
        ld de,N60_DATA
        ld c,AT_TEXT
        call PutStr
        ld hl,TimerText
        ld de,N60_DATA + 22
        call PutStr
        ld hl,N60_DATA + 28
        ld (COUNT_POS),hl
        ret

TimerText:
        DB "TIMER", 0

; ---- step: N60 text screen ----
StepText:
        ld a,AT_TEXT
        call N60Clear
        ld hl,TextList60
        call PutList
        ; the 256 characters of the CG ROM in rows 8-15
        ld hl,N60_DATA + 8 * 32
        xor a
        ld b,0
TextCharSet:
        ld (hl),a
        inc hl
        inc a
        djnz TextCharSet
        IF MODEL EQ 60
        ; the 64 internal characters of the VDG in rows 6-7
        ld hl,N60_DATA + 6 * 32
        ld de,N60_ATTR + 6 * 32
        xor a
        ld b,64
TextInternal:
        ld (hl),a
        inc hl
        ex de,hl
        ld (hl),AT_INTERNAL
        inc hl
        ex de,hl
        inc a
        djnz TextInternal
        ENDIF
        ld hl,N60_DATA + 5 * 32 + 26
        ld (CURSOR),hl
        ld a,1
        ld (KEY_ECHO_ON),a
        ld hl,N60_DATA + 4 * 32 + 28
        ld (COUNT_POS),hl
        ld hl,N60_DATA + 3 * 32 + 17
        ld (JOY_POS),hl
        call ShowResult
        ld a,(CHIME_ON)
        or a
        call nz,ChimeStart
        ret

TextList60:
        DW N60_DATA + 0 * 32
        DB AT_TEXT_INV, "    HARUNOKI DIAGNOSTIC ROM     ", 0
        DW N60_DATA + 1 * 32
        DB AT_TEXT_INV, "      - NOT A SYSTEM ROM -      ", 0
        DW N60_DATA + 2 * 32
        DB AT_TEXT, "COPY YOUR ROM IMAGES INTO", 0
        DW N60_DATA + 3 * 32
        DB AT_TEXT, "THE ROM FOLDER", 0
        DW N60_DATA + 3 * 32 + 17
        DB AT_TEXT, "JOY1 -- JOY2 --", 0
        DW N60_DATA + 4 * 32
        IF MODEL EQ 60
        DB AT_TEXT, "MODEL PC-6001", 0
        ENDIF
        IF MODEL EQ 62
        DB AT_TEXT, "MODEL PC-6001mkII", 0
        ENDIF
        IF MODEL EQ 66
        DB AT_TEXT, "MODEL PC-6601", 0
        ENDIF
        DW N60_DATA + 4 * 32 + 22
        DB AT_TEXT, "TIMER", 0
        DW N60_DATA + 5 * 32
        DB AT_TEXT, "TEXT 32X16", 0
        DW N60_DATA + 5 * 32 + 22
        DB AT_TEXT, "KEY>", 0
        IF MODEL NE 60
        DW N60_DATA + 6 * 32
        DB AT_TEXT, "CG ROM CHARACTERS 00H-FFH:", 0
        ENDIF
        DW 0

; ---- step: semigraphics-4 (PC-6001) ----
        IF MODEL EQ 60
; Rows 1-15: 16 patterns across (two cells each), colour = (row - 1) AND 7.
StepSemi4:
        ld a,AT_SEMI4
        call N60Clear
        ld hl,N60_DATA + 32
        ld d,0
Semi4Row:
        ld e,0
Semi4Col:
        ld a,d
        and 7
        rlca
        rlca
        rlca
        rlca
        ld c,a
        ld a,e
        rrca
        and 0FH
        or c
        ld (hl),a
        inc hl
        inc e
        ld a,e
        cp 32
        jr c,Semi4Col
        inc d
        ld a,d
        cp 15
        jr c,Semi4Row
        ld hl,Semi4Text
        jp SemiLabel

Semi4Text:
        DB "SEMIGRAPHICS 4", 0
        ENDIF

; ---- step: semigraphics-6 ----
; Rows 1-15: the 64 patterns over two rows, colour = ((row - 1) / 2) AND 3; rows 9-15
; use the second colour set.
StepSemi6:
        ld a,AT_SEMI6
        call N60Clear
        ld hl,N60_ATTR + 9 * 32
        ld bc,7 * 32
        ld a,AT_SEMI6 + AT_CSS
        call Fill
        ld hl,N60_DATA + 32
        ld d,0
Semi6Row:
        ld e,0
Semi6Col:
        ld a,d
        rrca
        rrca
        rrca
        and 0C0H                ; colour bits 7-6 = bits 2-1 of the row
        ld c,a
        ld a,d
        and 1
        rrca
        rrca
        rrca                    ; 20H for odd rows
        or e
        or c
        ld (hl),a
        inc hl
        inc e
        ld a,e
        cp 32
        jr c,Semi6Col
        inc d
        ld a,d
        cp 15
        jr c,Semi6Row
        ld hl,Semi6Text
        jp SemiLabel

Semi6Text:
        IF MODEL EQ 60
        DB "SEMIGRAPHICS 6", 0
        ELSE
        DB "SEMIGRAPHICS", 0
        ENDIF

; ---- steps: N60 graphics 128 x 192, 4 colours ----
; Top half: four vertical bars of colours 0-3; bottom half: four horizontal bands.
StepGraph4Css0:
        ld a,AT_GRAPH4
        jr Graph4
StepGraph4Css1:
        ld a,AT_GRAPH4 + AT_CSS
Graph4:
        call N60Clear
        ld hl,LINE_BUF
        ld de,Graph4Bars
        ld b,4
Graph4Bar:
        ld a,(de)
        inc de
        push bc
        ld bc,8
        push de
        call Fill
        inc hl
        pop de
        pop bc
        djnz Graph4Bar
        ld hl,LINE_BUF
        ld de,N60_DATA
        ld bc,96 * 256 + 32
        call CopyRows
        ex de,hl                ; HL = line 96
        ld de,Graph4Bars
        ld b,4
Graph4Band:
        ld a,(de)
        inc de
        push bc
        push de
        ld bc,24 * 32
        call Fill
        inc hl
        pop de
        pop bc
        djnz Graph4Band
        ret

Graph4Bars:
        DB 00H, 55H, 0AAH, 0FFH

; ---- steps: N60 graphics 256 x 192, 2 colours ----
; Lines 0-63: 8 x 8 checkerboard; 64-127: 55H, 128-191: AAH (one-dot stripes, shown as
; the two artifact colours when the colour mode is on).
StepGraph2Css0:
        ld a,AT_GRAPH2
        jr Graph2
StepGraph2Css1:
        ld a,AT_GRAPH2 + AT_CSS
Graph2:
        call N60Clear
        ld de,N60_DATA
        ld c,0                  ; line
Graph2Check:
        ld b,32
        ld a,c
        rrca
        rrca
        rrca
        and 1                   ; (line / 8) AND 1
        ld l,a
Graph2Byte:
        ld a,b
        xor l
        rrca
        sbc a,a                 ; FFH or 00H by the parity of column + band
        ld (de),a
        inc de
        djnz Graph2Byte
        inc c
        ld a,c
        cp 64
        jr c,Graph2Check
        ex de,hl
        ld bc,64 * 32
        ld a,55H
        call Fill
        inc hl
        ld bc,64 * 32
        ld a,0AAH
        jp Fill

; ---- N66 steps (mkII / PC-6601) ----
        IF MODEL NE 60

; Selects the N66 screen mode A (port C1H) and the colour selects 0.
N66Select:
        push af
        call QuietScreen
        xor a
        out (VDG_COLOR),a
        pop af
        out (VDG_MODE),a
        ret

; N66 text, 40 x 20: banner, model, timer, key prompt and all 512 characters of the
; second CG ROM (rows 6-18; 256-511 with attribute bit 7).
StepN66Text:
        ld a,04H
        call N66Select
        ld hl,N66_ATTR
        ld bc,20 * 40
        ld a,0FH                ; white on black
        call Fill
        ld hl,N66_TEXT
        ld bc,20 * 40
        ld a,' '
        call Fill
        ld hl,N66_TEXT - N66_ATTR
        ld (ATTR_OFFSET),hl
        ld hl,TextList66
        call PutList
        ; character n at row 6 + n / 40: attribute = colour of the row, + 80H from n = 256
        ld hl,N66_TEXT + 6 * 40
        ld de,0                 ; n
        ld b,1                  ; colour
N66CharRow:
        ld c,40
N66Char:
        ld (hl),e
        push hl
        push de
        ld de,N66_TEXT - N66_ATTR
        or a
        sbc hl,de
        pop de
        ld a,d
        rrca                    ; bit 0 of the high byte of n -> bit 7
        or b
        ld (hl),a
        pop hl
        inc hl
        inc de
        ld a,d
        cp 2
        jr z,N66CharsDone
        dec c
        jr nz,N66Char
        inc b                   ; next row, next colour (1-15, skipping the blacks 0 and 8)
        ld a,b
        and 07H
        jr nz,N66CharRow
        inc b                   ; 8 -> 9
        jr N66CharRow
N66CharsDone:
        ld hl,N66_TEXT + 4 * 40 + 31
        ld (CURSOR),hl
        ld a,1
        ld (KEY_ECHO_ON),a
        ld hl,N66_TEXT + 4 * 40 + 6
        ld (COUNT_POS),hl
        ld hl,N66_TEXT + 5 * 40
        ld (JOY_POS),hl
        jp ShowResult

TextList66:
        DW N66_TEXT + 0 * 40
        DB 4FH, "        HARUNOKI DIAGNOSTIC ROM         ", 0
        DW N66_TEXT + 1 * 40
        DB 4FH, "          - NOT A SYSTEM ROM -          ", 0
        DW N66_TEXT + 2 * 40
        DB 0FH, "COPY YOUR ROM IMAGES INTO THE ROM FOLDER", 0
        DW N66_TEXT + 3 * 40
        IF MODEL EQ 62
        DB 0BH, "MODEL PC-6001mkII", 0
        ELSE
        DB 0BH, "MODEL PC-6601", 0
        ENDIF
        DW N66_TEXT + 3 * 40 + 26
        DB 0EH, "N66 TEXT 40X20", 0
        DW N66_TEXT + 4 * 40
        DB 0FH, "TIMER", 0
        DW N66_TEXT + 4 * 40 + 26
        DB 0FH, "KEY>", 0
        DW N66_TEXT + 5 * 40
        DB 0FH, "JOY1 -- JOY2 --", 0
        DW 0

; Builds in LINE_BUF the 40 attribute bytes (LINE_BUF) and 40 data bytes (LINE_BUF + 40)
; of one N66 graphics line, then copies them into B lines from attribute address DE (the
; data lines are 2000H above). Returns DE = the next line.
N66Rows:
        push bc
        push de
        ld hl,LINE_BUF
        ld bc,40
        ldir
        pop hl
        push hl
        ld de,N66_GRAPH - N66_ATTR
        add hl,de
        ex de,hl
        ld hl,LINE_BUF + 40
        ld bc,40
        ldir
        pop hl
        ld bc,40
        add hl,bc
        ex de,hl
        pop bc
        djnz N66Rows
        ret

; N66 320 x 200, 4 colours: each dot's colour is (data bit) x 2 + (attribute bit).
; Lines 0-99: four bars of 80 dots in colours 0-3; 100-149: colours 2 and 1 alternating
; dot by dot; 150-199: lines of colour 3 and 1 alternating.
StepN66Color4:
        xor a
        call N66Select
        ld ix,LINE_BUF
        ld hl,N66Bars4
        ld b,4
N66Bar4:
        ld a,(hl)
        inc hl
        ld c,10
N66Bar4Byte:
        ld (ix+0),a             ; attribute byte: colour bit 0
        ld d,a
        ld a,(hl)
        ld (ix+40),a            ; data byte: colour bit 1
        ld a,d
        inc ix
        dec c
        jr nz,N66Bar4Byte
        inc hl
        djnz N66Bar4
        ld de,N66_ATTR
        ld b,100
        call N66Rows
        push de
        ld hl,LINE_BUF
        ld bc,40
        ld a,55H
        call Fill
        ld hl,LINE_BUF + 40
        ld bc,40
        ld a,0AAH
        call Fill
        pop de
        ld b,50
        call N66Rows
        ld b,25
N66Lines4:
        push bc
        push de
        ld hl,LINE_BUF
        ld bc,40
        ld a,0FFH
        call Fill
        ld hl,LINE_BUF + 40
        ld bc,40
        ld a,0FFH
        call Fill
        pop de
        ld b,1
        call N66Rows            ; colour 3
        push de
        ld hl,LINE_BUF + 40
        ld bc,40
        xor a
        call Fill
        pop de
        ld b,1
        call N66Rows            ; colour 1
        pop bc
        djnz N66Lines4
        ret

N66Bars4:                       ; attribute byte, data byte of colours 0-3
        DB 00H, 00H, 0FFH, 00H, 00H, 0FFH, 0FFH, 0FFH

; N66 160 x 200, 16 colours: each dot's colour is two attribute bits (low) and two data
; bits (high). Lines 0-99: 16 bars of 10 dots, colours 0-15 from the left; lines 100-199
; the same bars in the opposite order.
StepN66Color16:
        ld a,08H
        call N66Select
        ld c,0
        call Build16
        ld de,N66_ATTR
        ld b,100
        call N66Rows
        push de
        ld c,0FH
        call Build16
        pop de
        ld b,100
        jp N66Rows

; Fills LINE_BUF with one line of 16-colour bars, each dot's colour XORed with C.
Build16:
        ld ix,LINE_BUF
        ld d,0                  ; colour
        ld e,10                 ; dots left in this bar
        ld b,40
Build16Byte:
        push bc
        ld hl,0                 ; H = attribute byte, L = data byte
        ld b,4
Build16Dot:
        sla h
        sla h
        sla l
        sla l
        ld a,d
        xor c
        push af
        and 3
        or h
        ld h,a
        pop af
        rrca
        rrca
        and 3
        or l
        ld l,a
        dec e
        jr nz,Build16Next
        ld e,10
        inc d
Build16Next:
        djnz Build16Dot
        ld (ix+0),h
        ld (ix+40),l
        inc ix
        pop bc
        djnz Build16Byte
        ret

        ENDIF

        INCLUDE "tapetest.inc"
        IF MODEL NE 60
        INCLUDE "speechtest.inc"
        ENDIF
        INCLUDE "disktest.inc"

        IF $ GT ROM_SIZE
        .ERROR The program does not fit the ROM
        ENDIF
        DS ROM_SIZE - $, 0FFH
