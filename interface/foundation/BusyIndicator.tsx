export interface BusyIndicatorProps {
  color: string;
  /** "large" for a screen waiting as a whole, "small" inside a control. */
  size?: 'small' | 'large';
  /** Spoken by accessibility tools; decorative when absent. */
  label?: string;
}

const DIAMETERS = { small: 20, large: 36 } as const;

/** A spinning arc that says something is under way. */
export function BusyIndicator({ color, size = 'small', label }: BusyIndicatorProps) {
  const diameter = DIAMETERS[size];
  return (
    <svg
      width={diameter}
      height={diameter}
      viewBox="0 0 24 24"
      role={label ? 'progressbar' : undefined}
      aria-label={label}
      aria-hidden={label ? undefined : true}
      data-busy-indicator={size}
    >
      <circle
        cx="12"
        cy="12"
        r="9"
        fill="none"
        stroke={color}
        strokeOpacity={0.25}
        strokeWidth="3"
      />
      <path
        d="M12 3 a9 9 0 0 1 9 9"
        fill="none"
        stroke={color}
        strokeWidth="3"
        strokeLinecap="round"
      >
        <animateTransform
          attributeName="transform"
          type="rotate"
          from="0 12 12"
          to="360 12 12"
          dur="0.9s"
          repeatCount="indefinite"
        />
      </path>
    </svg>
  );
}
