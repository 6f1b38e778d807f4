
void main()
{
	vec2 uv0 = i_uv / maxUV;
	fxUV0 = i_uv;  // stays undisplaced, for screen-fixed overlays
	// The whole effect rides the body with its lag.
	fxUV = i_uv - fxLag( uv0 ) * maxUV;

	fxMainTesk();

#if FX_MAKE_3D
	if( Studio_3D > 0.001 )
		fragColor = make3DPM( fragColor, uv0, Studio_3D * 0.9, Studio_3D * 0.6, Studio_3D * 0.7 );
#endif

#if FX_MOTION_REVEAL && !defined( FX_REVEAL_OFF )
	// Parts of the picture that do not move show the untouched input. The blend of two
	// premultiplied colours is one again only up to rounding, which can leave a colour a
	// hair above its alpha: safePM puts it back.
	if( Motion_Mode > 0.5 && Motion > 0.001 )
	{
		float mv = smoothstep( 0.02, 0.5, texture( revealField, i_uv ).r );
		fragColor = safePM( mix( srcPM( uv0 ), fragColor, mix( 1.0, mv, Motion ) ) );
	}
#endif
}
